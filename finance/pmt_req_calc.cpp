#include "finance/pmt_req_calc.h"

#include <QComboBox>
#include <QGridLayout>

#include "platform/entry_fields.h"

namespace kelro {

TcalcPmtReq::TcalcPmtReq(QWidget* owner) : TSingleValueCalc(std::make_unique<TbufPmtReq>(), owner)
{
    QGridLayout* g = InputGrid();
    TEntryField* fv = AddNumeric(g, 0, "lFV", "oedFV", FieldType::Double, MoneyMask());
    TEntryField* periods = AddNumeric(g, 1, "lNumPmts", "oedNumPmts", FieldType::Integer, CountMask("ii,iii"));
    QComboBox* frequency = AddCombo(g, 2, "lPYR", "cbxPYR");
    QComboBox* compounding = AddCombo(g, 3, "lCmpPYR", "cbxCmpPYR");
    TEntryField* rate = AddNumeric(g, 4, "lRate", "oedRate", FieldType::Single, RateMask("##.####"));
    AddResult(g, 5, "lPmt", "oedPmt", FieldType::Double, MoneyMask());
    AddResult(g, 6, "lPrincipal", "oedPrincipal", FieldType::Double, MoneyMask());
    AddResult(g, 7, "lGain", "oedGain", FieldType::Double, MoneyMask());
    AddResult(g, 8, "lNumYears", "OedNumYears", FieldType::Single, RateMask("##.###"));
    AddResult(g, 9, "lTimeToDouble", "oedTimeToDouble", FieldType::Single, RateMask("##.##"));

    QGridLayout* o = LocalDefaultsGrid();
    QComboBox* defaultCompounding = AddCombo(o, 0, "lDefaultCmpPYR", "cbxDefaultCmpPYR");
    QComboBox* defaultFrequency = AddCombo(o, 1, "lDefaultPYR", "cbxDefaultPYR");
    TEntryField* defaultRate = AddNumeric(o, 2, "lDefaultRate", "oedDefaultRate", FieldType::Single, RateMask());

    SetMainHelpContext(219);
    SetHelpContext(fv, 48);
    SetHelpContext(periods, 97);
    SetHelpContext(rate, 9);
    SetHelpContext(frequency, 127);
    SetHelpContext(compounding, 13);
    SetHelpContext(defaultRate, 9);
    SetHelpContext(defaultFrequency, 127);
    SetHelpContext(defaultCompounding, 13);
}

namespace pmt_req_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::PmtReq, CalculatorModuleOf<TcalcPmtReq>());
    CreateCalculatorKeys(PmtReqTitle);
}
} // namespace pmt_req_calc

} // namespace kelro
