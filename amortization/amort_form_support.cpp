#include "amortization/amort_form_support.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "engine/core/masks.h"
#include "shell/calc_frame.h"
#include "shell/registry_keys.h"
#include "shell/settings_store.h"

namespace kelro {

QHBoxLayout* ButtonRow(QLayout* layout, QWidget* button)
{
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayout* child = layout->itemAt(i)->layout();
        if (!child)
            continue;
        if (child->indexOf(button) >= 0)
            return qobject_cast<QHBoxLayout*>(child);
        if (QHBoxLayout* found = ButtonRow(child, button))
            return found;
    }
    return nullptr;
}

TReportJob AmortDialogReportJob(const std::string& title)
{
    TReportJob job;
    job.Title = title;
    job.PrinterName = SettingsStore().SelectedPrinter().toStdString();
    job.Setup.Copies = 1;
    job.Setup.FirstPage = 1;
    job.Setup.LastPage = 9999;
    job.Setup.LinesPerInch = 6;
    job.Font.Name = kAmortReportFont;
    job.Font.Size = 10;
    job.Delivery = ReportDelivery::Direct;
    return job;
}

namespace {

bool UnitedStates() { return GlobalMasks().CountryCode == 1; }

} // namespace

std::string AmortMoneyMask() { return UnitedStates() ? "$###,###,###.##" : GlobalMasks().GetCurrencyMask(); }

std::string AmortRateMask() { return UnitedStates() ? "##.####" : GlobalMasks().GetRateMask(); }

std::string AmortCountMask() { return UnitedStates() ? "ii,iii" : GlobalMasks().GetCountMask(); }

std::string AmortDateMask()
{
    const std::string mask = GlobalMasks().GetDateMask(true);
    return mask.empty() ? "mm/dd/yyyy" : mask;
}

std::string WithoutAccelerator(const std::string& caption)
{
    std::string text = caption;
    if (const size_t at = text.find('&'); at != std::string::npos)
        text.erase(at, 1);
    return text;
}

QLabel* AddLabelledField(QGridLayout* grid, int row, int column, const char* label, QWidget* field, int span)
{
    auto* l = new QLabel(grid->parentWidget());
    l->setObjectName(label);
    l->setBuddy(field);
    grid->addWidget(l, row, column);
    grid->addWidget(field, row, column + 1, 1, span);
    return l;
}

QPushButton* DialogButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

void CreateAmortDialogKeys()
{
    CreateCalculatorKeys("Amortization Schedule Settings");
    TStRegIniEx& store = SettingsStore();
    store.SetCurSubKey(ProductKey);
    for (const char* key : {"Amortization Summary", "Annual Percentage Rate", "APR Disclosure Information"})
        store.CreateKey(ProductKey + "\\" + key);
}

} // namespace kelro
