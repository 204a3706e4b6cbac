// The budget window's files: Save and Load of the case file (.bdg) on the
// amount pages and of the names (.bdp) on the prompt pages, and the browse
// button of the prompt file option.
#include "business/budget_calc.h"

#include <QFileInfo>
#include <QTabWidget>

#include "platform/file_dialogs.h"
#include "shell/application_error.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

QString FolderOf(const QString& path, const QString& fallback)
{
    return path.trimmed().isEmpty() ? fallback : QFileInfo(path).absolutePath();
}

} // namespace

void TcalcBudget::btnSaveClick()
{
    QWidget* page = PageControl1->currentWidget();
    if (page == pgExpensePrompts || page == pgIncomePrompts)
        Guarded([this] { SavePromptFile(); });
    else
        Guarded([this] { SaveCaseFile(); });
}

void TcalcBudget::btnLoadClick()
{
    QWidget* page = PageControl1->currentWidget();
    if (page == pgExpensePrompts || page == pgIncomePrompts)
        Guarded([this] { LoadPromptFile(); });
    else
        Guarded([this] { LoadCaseFile(); });
}

void TcalcBudget::SavePromptFile()
{
    TStRegIniEx& store = SettingsStore();
    const QString start = FolderOf(QString::fromStdString(Buf().oedPromptFile), store.DataFolder());
    const QString name = SaveDataFileDialog(
        "bdp", QString(TbufBudget::PromptFileFilter) + "|*.bdp|All files (*.*)|*.*", start, this);
    if (name.isEmpty())
        return;
    PromptsToBuffer();
    Buf().SavePrompts(name.toStdString());
}

void TcalcBudget::LoadPromptFile()
{
    TStRegIniEx& store = SettingsStore();
    const QString start = FolderOf(QString::fromStdString(Buf().oedPromptFile), store.DataFolder());
    const QString name = OpenDataFileDialog("bdp", "Budget Calculator Prompts", start, this);
    if (name.isEmpty() || !QFileInfo::exists(name))
        return;
    TBusyCursor busy;
    Buf().LoadPrompts(name.toStdString());
    PromptsToForm();
    BufferToForm();
    // Leaving the page asks whether the loaded names go onto the amount
    // pages.
    promptsChanged_ = true;
}

void TcalcBudget::SaveCaseFile()
{
    TStRegIniEx& store = SettingsStore();
    const QString name = SaveDataFileDialog(
        "bdg", QString::fromStdString(Buf().FileFilter()) + "|*.bdg|All files (*.*)|*.*", store.DataFolder(), this);
    if (name.isEmpty())
        return;
    store.SetDataFolder(QFileInfo(name).absolutePath() + "/");
    // An entry being typed that is not a value is refused, and nothing is
    // saved over it.
    if (auto* field = qobject_cast<TEntryField*>(focusWidget()); field && field->Modified() && !field->Commit())
        return;
    TBusyCursor busy;
    FormToBuffer();
    Buf().SaveToFile(name.toStdString());
}

void TcalcBudget::LoadCaseFile()
{
    TStRegIniEx& store = SettingsStore();
    const QString name = OpenDataFileDialog("bdg", "Budget Calculator", store.DataFolder(), this);
    if (name.isEmpty())
        return;
    store.SetDataFolder(QFileInfo(name).absolutePath() + "/");
    TBusyCursor busy;
    Buf().LoadFromFile(name.toStdString());
    BufferToForm();
}

void TcalcBudget::btnFileBrowseClick()
{
    const QString text = QString::fromStdString(Buf().oedPromptFile);
    const QString name =
        OpenDataFileDialog("bdp", "Budget Calculator Prompts", FolderOf(text, SettingsStore().DataFolder()), this);
    if (!name.isEmpty())
        if (auto* field = findChild<TSimpleField*>("oedPromptFile"))
            field->SetStringValue(name.toStdString());
}

} // namespace kelro
