#include "loans/balloon_pmt_calc2.h"

#include <QComboBox>
#include <QGridLayout>

namespace kelro {

TcalcBallPmt::TcalcBallPmt(QWidget* owner) : TLoanWindow(std::make_unique<TbufBalloonPmt>(), owner)
{
    QGridLayout* g = InputGrid();
    const std::string money = LoanMoneyMask();
    AddHint(0, "lHelpText");
    TEntryField* fields[] = {
        AddNumeric(g, 1, "lPV", "oedPV", FieldType::Double, money),
        // Only the money fields follow the country here.
        AddNumeric(g, 2, "lRate", "oedRate", FieldType::Single, DesignRateMask),
        AddNumeric(g, 3, "lPeriodDue", "oedPeriodDue", FieldType::Integer, DesignCountMask),
        AddNumeric(g, 4, "lPmt", "oedPmt", FieldType::Double, money),
        AddNumeric(g, 5, "lFV", "oedFV", FieldType::Double, money),
    };
    QComboBox* combos[] = {
        AddCombo(g, 6, "lPYR", "cbxPYR"),
        AddCombo(g, 7, "lCmpPYR", "cbxCmpPYR"),
        AddCombo(g, 8, "lPmtMthd", "cbxPmtMthd"),
    };
    AddResult(g, 9, "lInterest", "oedInterest", FieldType::Double, DesignMoneyMask);
    lAsteriskPV = AddMarker(1, "lAsteriskPV");
    lAsteriskRate = AddMarker(2, "lAsteriskRate");
    lAsteriskPeriodDue = AddMarker(3, "lAsteriskPeriodDue");
    lAsteriskPmt = AddMarker(4, "lAsteriskPmt");
    lAsteriskFV = AddMarker(5, "lAsteriskFV");

    SetHelpContext(fields[0], 6);
    SetHelpContext(fields[1], 81);
    SetHelpContext(fields[2], 88);
    SetHelpContext(fields[3], 271);
    SetHelpContext(fields[4], 86);
    SetHelpContext(combos[0], 127);
    SetHelpContext(combos[1], 13);
    SetHelpContext(combos[2], 17);
    for (TEntryField* f : fields)
        QObject::connect(f, &QLineEdit::textChanged, this, [this] { oedPVChange(); });
    for (QComboBox* c : combos)
        QObject::connect(c, &QComboBox::currentIndexChanged, this, [this] { oedPVChange(); });

    QGridLayout* o = LocalDefaultsGrid();
    SetHelpContext(AddNumeric(o, 0, "lDefaultRate", "oedDefaultRate", FieldType::Single, DesignRateMask), 271);
    SetHelpContext(AddCombo(o, 1, "lDefaultPYR", "cbxDefaultPYR"), 127);
    SetHelpContext(AddCombo(o, 2, "lDefaultCmpPYR", "cbxDefaultCmpPYR"), 13);
    SetHelpContext(AddCombo(o, 3, "lDefaultPmtMthd", "cbxDefaultPmtMthd"), 17);
    SetMainHelpContext(92);
    built_ = true;
}

void TcalcBallPmt::oedPVChange()
{
    if (!built_)
        return;
    CalculatedFlag = false;
    ShowSolvedMarker();
}

void TcalcBallPmt::AfterCalc()
{
    CalculatedFlag = true;
    ShowSolvedMarker();
}

void TcalcBallPmt::ShowSolvedMarker()
{
    QLabel* shown = nullptr;
    switch (Buf().UnknownCode) {
    case buAmount: shown = lAsteriskPV; break;
    case buRate: shown = lAsteriskRate; break;
    case buPayment: shown = lAsteriskPmt; break;
    case buBalloonPeriod: shown = lAsteriskPeriodDue; break;
    case buBalloonAmount: shown = lAsteriskFV; break;
    default: break;
    }
    ShowMarker({lAsteriskPV, lAsteriskRate, lAsteriskPeriodDue, lAsteriskPmt, lAsteriskFV}, shown, CalculatedFlag);
}

namespace balloon_pmt_calc2 {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::BallPmt, CalculatorModuleOf<TcalcBallPmt>());
    CreateCalculatorKeys(TbufBalloonPmt::kTitle);
}
} // namespace balloon_pmt_calc2

} // namespace kelro
