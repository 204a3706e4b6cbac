#include "finance/pv_calc.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include "platform/entry_fields.h"

namespace kelro {

TcalcPVAmount::TcalcPVAmount(QWidget* owner) : TSingleValueCalc(std::make_unique<TbufPVAmount>(), owner)
{
    QGridLayout* g = InputGrid();
    TEntryField* fv = AddNumeric(g, 0, "lFV", "oedFV", FieldType::Double, MoneyMask());
    // Room for any span of days the calendar allows.
    oedNumPmts_ = AddNumeric(g, 1, "lNumPmts", "oedNumPmts", FieldType::LongInt, CountMask("iii,iii"));
    oedStartDate_ = AddSpinDate(g, 2, "lStartDate", "oedStartDate", "spnStartDate", 1950);
    oedEndDate_ = AddSpinDate(g, 3, "lEndDate", "oedEndDate", "spnEndDate");
    TEntryField* rate = AddNumeric(g, 4, "lRate", "oedRate", FieldType::Single, RateMask("##.####"));
    QComboBox* compounding = AddCombo(g, 5, "lCmpPYR", "cbxCmpPYR");
    QComboBox* basis = AddCombo(g, 6, "lRateBasis", "cbxRateBasis");
    QLabel* instruction = AddLabel(g, 7, 0, "lMessage");
    g->removeWidget(instruction);
    g->addWidget(instruction, 7, 0, 1, 2);
    AddResult(g, 8, "lPVA", "OedPVA", FieldType::Double, MoneyMask());
    AddResult(g, 9, "lNumYears", "OedNumYears", FieldType::Single, "##.##");

    QGridLayout* o = LocalDefaultsGrid();
    TEntryField* defaultRate = AddNumeric(o, 0, "lDefaultRate", "oedDefaultRate", FieldType::Single, RateMask());
    QComboBox* defaultCompounding = AddCombo(o, 1, "lDefaultCmpPYR", "cbxDefaultCmpPYR");

    SetMainHelpContext(215);
    SetHelpContext(fv, 48);
    SetHelpContext(oedNumPmts_, 97);
    SetHelpContext(oedStartDate_, 40);
    SetHelpContext(oedEndDate_, 42);
    SetHelpContext(rate, 81);
    SetHelpContext(compounding, 13);
    SetHelpContext(basis, 44);
    SetHelpContext(defaultCompounding, 13);
    SetHelpContext(defaultRate, 81);

    HoldDaysToTheCalendar(oedNumPmts_, oedStartDate_, oedEndDate_);
    connect(oedNumPmts_, &QLineEdit::textEdited, this, [this](const QString& t) { oedNumPmtsChange(t); });
    connect(oedStartDate_, &TEntryField::committed, this, [this] { oedDateExit(); });
    connect(oedEndDate_, &TEntryField::committed, this, [this] { oedDateExit(); });
}

void TcalcPVAmount::oedNumPmtsChange(const QString& text)
{
    const std::optional<int32_t> days = TypedDays(text);
    if (!days || *days == 0)
        return;
    TbufPVAmount& b = Buf();
    b.Rec.oedNumPmts = *days;
    b.Rec.oedStartDate = oedStartDate_->DateValue();
    b.Rec.oedEndDate = oedEndDate_->DateValue();
    // A negative count moves the present-value date back from the
    // future-value date; a positive one moves the future-value date on.
    if (*days < 0) {
        if (b.StartDateFromDays() != BadDate)
            oedStartDate_->SetDateValue(b.Rec.oedStartDate);
    } else if (b.EndDateFromDays() != BadDate) {
        oedEndDate_->SetDateValue(b.Rec.oedEndDate);
    }
}

void TcalcPVAmount::oedDateExit()
{
    TbufPVAmount& b = Buf();
    b.Rec.oedStartDate = oedStartDate_->DateValue();
    b.Rec.oedEndDate = oedEndDate_->DateValue();
    if (b.Rec.oedStartDate == BadDate || b.Rec.oedEndDate == BadDate)
        return;
    oedNumPmts_->SetValue(b.DaysFromDates());
}

namespace pv_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::PVAmount, CalculatorModuleOf<TcalcPVAmount>());
    CreateCalculatorKeys(PVAmountTitle);
}
} // namespace pv_calc

} // namespace kelro
