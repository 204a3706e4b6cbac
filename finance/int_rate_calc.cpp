#include "finance/int_rate_calc.h"

#include <QGridLayout>

#include "platform/entry_fields.h"

namespace kelro {

TcalcIntRate::TcalcIntRate(QWidget* owner) : TSingleValueCalc(std::make_unique<TbufROI>(), owner)
{
    QGridLayout* g = InputGrid();
    TEntryField* invested = AddNumeric(g, 0, "lAmtInv", "oedAmtInv", FieldType::Double, MoneyMask());
    TEntryField* start = AddSpinDate(g, 1, "lStartDate", "oedStartDate", "spnStartDate", 1950);
    TEntryField* returned = AddNumeric(g, 2, "lAmtRet", "oedAmtRet", FieldType::Double, MoneyMask());
    TEntryField* end = AddSpinDate(g, 3, "lEndDate", "oedEndDate", "spnEndDate");
    TEntryField* gain = AddResult(g, 4, "lGainLoss", "oedGainLoss", FieldType::Double, MoneyMask());
    TEntryField* percent = AddResult(g, 5, "lPctGainLoss", "oedPctGainLoss", FieldType::Double, "##,###.#");
    AddResult(g, 6, "lAnnualizedROI", "oedAnnualizedROI", FieldType::Single, "##,###.#");
    AddResult(g, 7, "lNumYears", "oedNumYears", FieldType::Single, "##.##");
    // The amounts and the first two results select their text when entered.
    for (TEntryField* f : {invested, returned, gain, percent})
        f->SetSelectAllOnEntry(true);
    // No local defaults: the group box stays empty.

    SetMainHelpContext(218);
    SetHelpContext(invested, 405);
    SetHelpContext(start, 40);
    SetHelpContext(returned, 217);
    SetHelpContext(end, 42);
}

namespace int_rate_calc {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::IntRate, CalculatorModuleOf<TcalcIntRate>());
    CreateCalculatorKeys(ROITitle);
}
} // namespace int_rate_calc

} // namespace kelro
