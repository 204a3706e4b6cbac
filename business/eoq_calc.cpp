#include "business/eoq_calc.h"

#include <QFrame>
#include <QGridLayout>
#include <QPushButton>

#include "platform/entry_fields.h"

namespace kelro {

TcalcEOQ::TcalcEOQ(QWidget* owner) : TCalcFrame(std::make_unique<TbufEOQ>(), owner)
{
    QGridLayout* g = InputGrid();
    const std::string money = MoneyMask("$###,###,###.##");
    const std::string units = "###,###,###.##";
    TEntryField* cost = AddNumeric(g, 0, "lCostToWrite", "oedCostToWrite", FieldType::Double, money);
    TEntryField* annual = AddNumeric(g, 1, "lAnnualUnits", "oedAnnualUnits", FieldType::Single, units);
    TEntryField* price = AddNumeric(g, 2, "lPrice", "oedPrice", FieldType::Double, money);
    TEntryField* lot = AddNumeric(g, 3, "lUnitLotSize", "oedUnitLotSize", FieldType::LongInt, CountMask("iii,iii,iii"));
    TEntryField* rate = AddNumeric(g, 4, "lRate", "oedRate", FieldType::Single, RateMask("##.####"));
    for (TEntryField* f : {cost, annual, price, lot, rate})
        f->SetSelectAllOnEntry(true);
    auto* bevel = new QFrame(g->parentWidget());
    bevel->setObjectName("Bevel1");
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    g->addWidget(bevel, 5, 0, 1, 2);
    AddResult(g, 6, "lUnitCarryingCost", "oedUnitCarryingCost", FieldType::Double, money);
    AddResult(g, 7, "lEOQ", "oedEOQ", FieldType::Double, units);
    AddResult(g, 8, "lUnitPrice", "oedUnitPrice", FieldType::Double, money);
    lOrderUnitLots = new QLabel(g->parentWidget());
    lOrderUnitLots->setObjectName("lOrderUnitLots");
    lOrderUnitLots->setAlignment(Qt::AlignCenter);
    QFont bold = lOrderUnitLots->font();
    bold.setBold(true);
    lOrderUnitLots->setFont(bold);
    lOrderUnitLots->setMinimumWidth(lOrderUnitLots->fontMetrics().horizontalAdvance(
        "Order 999,999,999 lots of 999,999,999 units."));
    // Hidden until the first Calc, its line is kept: the window has its
    // size from the start and does not grow when the line shows.
    lOrderUnitLots->setMinimumHeight(lOrderUnitLots->fontMetrics().height());
    QSizePolicy keep = lOrderUnitLots->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    lOrderUnitLots->setSizePolicy(keep);
    lOrderUnitLots->setVisible(false);
    g->addWidget(lOrderUnitLots, 9, 0, 1, 2);
    g->setColumnMinimumWidth(1, 150);

    QGridLayout* o = LocalDefaultsGrid();
    TEntryField* defaultPrice = AddNumeric(o, 0, "lDefaultPrice", "oedDefaultPrice", FieldType::Double, money);
    TEntryField* defaultLot =
        AddNumeric(o, 1, "lDefaultUnitLotSize", "oedDefaultUnitLotSize", FieldType::LongInt, CountMask("iii,iii,iii"));
    TEntryField* defaultRate = AddNumeric(o, 2, "lDefaultRate", "oedDefaultRate", FieldType::Single, RateMask("##.####"));
    o->setColumnMinimumWidth(1, 150);

    SetMainHelpContext(297);
    SetHelpContext(cost, 260);
    SetHelpContext(annual, 262);
    SetHelpContext(price, 246);
    SetHelpContext(lot, 263);
    SetHelpContext(rate, 81);
    SetHelpContext(defaultPrice, 246);
    SetHelpContext(defaultLot, 263);
    SetHelpContext(defaultRate, 81);
    SetHelpContext(btnCalc, 118);
    SetHelpContext(btnCopy, 27);
    SetHelpContext(btnPrint, 20);
    SetHelpContext(btnReset, 129);
    SetHelpContext(btnUndo, 29);
    SetHelpContext(btnClose, 381);
}

void TcalcEOQ::btnCalcClick()
{
    // The instruction shows from the first Calc on, also when it fails.
    lOrderUnitLots->setVisible(true);
    TCalcFrame::btnCalcClick();
}

namespace eoq_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::EOQ, CalculatorModuleOf<TcalcEOQ>());
    CreateCalculatorKeys(EOQTitle);
}
} // namespace eoq_calc

} // namespace kelro
