#include "business/gross_pro_calc2.h"

#include "engine/core/masks.h"
#include "shell/settings_store.h"

namespace kelro {

TcalcGrossProfit::TcalcGrossProfit(QWidget* owner)
    : TItemListWindow(std::make_unique<TbufGrossProfit>(), "tblGrossProfit", owner)
{
    // Elsewhere than the United States the money columns and fields take
    // the country's currency mask.
    const bool us = GlobalMasks().CountryCode == 1;
    const std::string money = us ? "###,###,###.##" : GlobalMasks().GetCurrencyMask();
    const std::string percent = us ? "#,###.#" : "##,###.#";
    SetColumns({
        TGridColumn::Number("#", FieldType::LongInt, "iiiiii").WithName("colRowNum").AsReadOnly().WithAlignment(
            Qt::AlignCenter),
        TGridColumn::Text("Item", TItemListBuffer::DescriptionChars).WithName("colItem"),
        TGridColumn::Number("Quantity", FieldType::LongInt, "ii,iii,iii").WithName("colQuantity"),
        TGridColumn::Number("Unit Cost", FieldType::Double, money).WithName("colUnitCost"),
        TGridColumn::Number("Unit Selling Price", FieldType::Double, money).WithName("colUnitPrice"),
        TGridColumn::Number("Total Cost", FieldType::Double, money)
            .WithName("colItemTotalCost")
            .AsReadOnly()
            .WithBackground(Grid()->ButtonFace()),
        TGridColumn::Number("Total Selling Price", FieldType::Double, money)
            .WithName("colItemTotalPrice")
            .AsReadOnly()
            .WithBackground(Grid()->ButtonFace()),
    });
    AddTotal(0, 0, "lTotalSale", "oedTotalSale", FieldType::Double, MoneyMask(), true);
    AddTotal(0, 1, "lTotalCost", "oedTotalcost", FieldType::Double, MoneyMask(), true);
    AddTotal(1, 0, "lGrossProfit", "oedGrossProfit", FieldType::Double, MoneyMask(), true);
    AddTotal(1, 1, "lGrossProfitMargin", "oedGrossProfitMargin", FieldType::Double, percent, true);
    AddTotal(2, 0, "lQuantity", "oedQuantity", FieldType::LongInt, us ? "iii,iii,iii" : "ii,iii,iii", true);
    AddTotal(2, 1, "lROI", "oedROI", FieldType::Double, percent, true);
    SetMainHelpContext(300);
}

void TcalcGrossProfit::btnResetClick()
{
    Grid()->CancelEdit();
    Buf().InitRows();
    Grid()->Refresh();
    InputEdited(Grid());
}

bool TcalcGrossProfit::TabSetting() const { return SettingsStore().GrossProfitTabSetting(); }

void TcalcGrossProfit::SetTabSetting(bool on) { SettingsStore().SetGrossProfitTabSetting(on); }

namespace gross_pro_calc2 {
void RegisterModule()
{
    RegisterCalculatorModule(TCalculatorId::GrossProfit, CalculatorModuleOf<TcalcGrossProfit>());
    CreateCalculatorKeys(GrossProfitTitle);
}
} // namespace gross_pro_calc2

} // namespace kelro
