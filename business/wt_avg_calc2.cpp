#include "business/wt_avg_calc2.h"

#include <QPushButton>
#include <QRadioButton>

#include "engine/core/masks.h"
#include "shell/settings_store.h"

namespace kelro {

TcalcWtAvg::TcalcWtAvg(QWidget* owner) : TItemListWindow(std::make_unique<TbufWtAvg>(), "tblWeightedAvg", owner)
{
    const bool us = GlobalMasks().CountryCode == 1;
    const std::string unit = us ? "$###,###,###.##" : GlobalMasks().GetCurrencyMask();
    const std::string total = us ? "###,###,###.##" : GlobalMasks().GetCurrencyMask();
    SetColumns({
        TGridColumn::Number("#", FieldType::LongInt, "iiiiii").WithName("colRowNum").AsReadOnly().WithAlignment(
            Qt::AlignCenter),
        TGridColumn::Text("Item", TItemListBuffer::DescriptionChars).WithName("colItems"),
        TGridColumn::Number("Quantity", FieldType::LongInt, us ? "iiiiiiiiiii" : "ii,iii,iii").WithName("colQuantity"),
        TGridColumn::Number("Unit Cost", FieldType::Double, unit).WithName("colUnitCost"),
        TGridColumn::Number("Selling Price", FieldType::Double, unit).WithName("colUnitPrice"),
        TGridColumn::Number("Total Cost", FieldType::Double, total).WithName("colItemTotalCost"),
        TGridColumn::Number("Total Selling Price", FieldType::Double, total).WithName("colItemTotalPrice"),
    });
    Grid()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const std::string money = MoneyMask();
    SetHelpContext(AddTotal(0, 0, "lTotalCost", "oedTotalCost", FieldType::Double, money, false), 243);
    AddTotal(0, 1, "lTotalSale", "oedTotalSale", FieldType::Double, money, false);
    AddTotal(1, 0, "lWtAvgCost", "oedWtAvgCost", FieldType::Double, money, false);
    AddTotal(1, 1, "lWtAvgSale", "oedWtAvgSale", FieldType::Double, money, false);
    AddTotal(2, 0, "lLowCost", "oedLowCost", FieldType::Double, money, false);
    AddTotal(2, 1, "lLowSale", "oedLowSale", FieldType::Double, money, false);
    AddTotal(3, 0, "lHighCost", "oedHighCost", FieldType::Double, money, false);
    AddTotal(3, 1, "lHighSale", "oedHighSale", FieldType::Double, money, false);
    // This calculator's Reset has nothing to do: its rows are cleared from
    // the menu.
    btnReset->setEnabled(false);
    SetMainHelpContext(308);
}

bool TcalcWtAvg::TabSetting() const { return SettingsStore().WtAvgTabSetting(); }

void TcalcWtAvg::SetTabSetting(bool on) { SettingsStore().SetWtAvgTabSetting(on); }

void TcalcWtAvg::EnableOptionGroups()
{
    TCalcFrame::EnableOptionGroups();
    rbLocal->setEnabled(false);
}

namespace wt_avg_calc2 {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::WtAvg, CalculatorModuleOf<TcalcWtAvg>());
    CreateCalculatorKeys(WtAvgTitle);
}
} // namespace wt_avg_calc2

} // namespace kelro
