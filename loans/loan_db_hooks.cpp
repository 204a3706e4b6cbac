#include "loans/loan_db_hooks.h"

#include <QDir>

#include "shell/kelro55_main.h"
#include "platform/dbf/dbf_error.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

std::string DatabaseFolderSetting()
{
    return SettingsStore().DatabaseFolder().toStdString();
}

// Each step has a data module of its own for the folder, reporting to the
// window's bar.
TProgressTask Step(const QString& folder, void (TdmAmort::*operation)())
{
    return [folder, operation](const TProgressReport& report) {
        TdmAmort dm(folder.toStdString());
        dm.ProgressWindow = report;
        (dm.*operation)();
    };
}

} // namespace

std::unique_ptr<TdmAmort> CreateAmortDataModule()
{
    auto dm = std::make_unique<TdmAmort>(DatabaseFolderSetting());
    dm->DatabaseSetting = DatabaseFolderSetting;
    return dm;
}

TDatabaseMaintenance LoanDatabaseMaintenance(const QString& folder)
{
    return {Step(folder, &TdmAmort::PackTables), Step(folder, &TdmAmort::CreateIndexes)};
}

void FirstRunLoanDatabaseMaintenance(QWidget* owner)
{
    const QString folder = SettingsStore().DatabaseFolder();
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        throw EDbfError("The database folder " + folder.toStdString() + " cannot be created.");
    if (!TdmAmort::HasAnyTable(folder.toStdString()))
        TdmAmort(folder.toStdString()).CreateEmptyDatabase();
    RunDatabaseMaintenance(owner, LoanDatabaseMaintenance(folder));
}

void RegisterLoanDatabaseHooks()
{
    SetDatabaseMaintenanceProvider(LoanDatabaseMaintenance);
    ShellDialogHooks().FirstRunDatabaseMaintenance = FirstRunLoanDatabaseMaintenance;
}

} // namespace kelro
