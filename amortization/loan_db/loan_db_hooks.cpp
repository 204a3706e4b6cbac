#include "amortization/loan_db/loan_db_hooks.h"

#include <QApplication>
#include <QDir>

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/dbf_folder.h"
#include "platform/message_box.h"
#include "shell/application_error.h"
#include "shell/folder_browser.h"
#include "shell/kelro55_main.h"
#include "shell/settings_store.h"

namespace kelro {

namespace {

std::string DatabaseFolderSetting()
{
    return SettingsStore().DatabaseFolder().toStdString();
}

// What a repair of the tables tells the user.
void TellRepair(const std::string& text)
{
    ShowMessage(MessageRequest{QApplication::activeWindow(), ApplicationTitle, QString::fromStdString(text),
                               MsgIcon::Information, MsgButtons::Ok});
}

// Each step has a data module of its own for the folder, reporting to the
// window's bar. userAsked: the user chose Pack & Reindex (rows another
// program left uncounted are removed then, and only then).
TProgressTask Step(const QString& folder, void (TdmAmort::*operation)(), bool userAsked)
{
    return [folder, operation, userAsked](const TProgressReport& report) {
        TdmAmort dm(folder.toStdString());
        dm.ProgressWindow = report;
        dm.Inform = TellRepair;
        dm.PackRemovesUncounted = userAsked;
        (dm.*operation)();
    };
}

TDatabaseMaintenance Maintenance(const QString& folder, bool userAsked)
{
    return {Step(folder, &TdmAmort::PackTables, userAsked), Step(folder, &TdmAmort::CreateIndexes, userAsked)};
}

} // namespace

std::unique_ptr<TdmAmort> CreateAmortDataModule()
{
    auto dm = std::make_unique<TdmAmort>(DatabaseFolderSetting());
    dm->DatabaseSetting = DatabaseFolderSetting;
    dm->Inform = TellRepair;
    return dm;
}

TDatabaseMaintenance LoanDatabaseMaintenance(const QString& folder)
{
    return Maintenance(folder, true);
}

void FirstRunLoanDatabaseMaintenance(QWidget* owner)
{
    const QString folder = SettingsStore().DatabaseFolder();
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        throw EDbfError("The database folder " + folder.toStdString() + " cannot be created.");
    // Tables made just now are empty: there is nothing to pack or index.
    TdmAmort dm(folder.toStdString());
    if (!TdmAmort::HasAnyTable(folder.toStdString())) {
        dm.CreateEmptyDatabase();
        return;
    }
    // An earlier first run that could not make every table (a full disk)
    // left some: the missing ones are made, the others maintained.
    dm.Inform = TellRepair;
    dm.RepairTables();
    // A database of an earlier version is the upgrade's, offered where it
    // is first used; until then it is neither packed nor judged by this
    // version's tables.
    if (TdmAmort::IsVersion1(folder.toStdString())) {
        // Every copy started before the first one ends starts as a first
        // run: nothing here may call itself the first.
        TellRepair(Version1WaitsText(folder.toStdString(), "It was left as it is."));
        return;
    }
    // A user who may read the tables but not change them is told so once,
    // here, and nothing is tried that would be refused.
    if (const std::string why = TDbfFolder::For(folder.toStdString())->ReadOnlyWhy(); !why.empty()) {
        TellRepair("The loan database in " + folder.toStdString() +
                   " was not packed and re-indexed at this start: " + why + ".");
        return;
    }
    // A colleague with the database window open keeps the tables from
    // being had alone: nothing was changed and the database is used as it
    // is, so the start goes on after a note rather than an error.
    TDatabaseMaintenance steps = Maintenance(folder, false);
    bool packed = false;
    steps.PackTables = [pack = steps.PackTables, &packed](const TProgressReport& report) {
        pack(report);
        packed = true;
    };
    try {
        RunDatabaseMaintenance(owner, steps);
    } catch (const EDbfRowsUncounted& e) {
        // Rows another program left uncounted are the user's Pack &
        // Reindex's to remove, never a first start's.
        TellRepair("The loan database in " + folder.toStdString() +
                   " was not fully packed and re-indexed at this start: " + e.what());
    } catch (const EDbfInUse&) {
        TellRepair("The loan database in " + folder.toStdString() +
                   (packed ? " was packed, but not re-indexed, at this start: another user of it opened it "
                             "meanwhile."
                           : " was not packed and re-indexed at this start: another user of it has it open. "
                             "Nothing was changed.") +
                   " It is used as it is. Pack & Reindex database... in the amortization schedule's File menu does "
                   "it when no one else has the database open; it is needed only when the database has problems.");
    }
}

void RegisterLoanDatabaseHooks()
{
    SetDatabaseMaintenanceProvider(LoanDatabaseMaintenance);
    SetDatabaseFolderCheck([](const QString& folder) {
        return QString::fromStdString(TdmAmort::FolderProblem(folder.toStdString()));
    });
    // An upgrade stopped while it switched the tables is finished by the
    // path dialog as by an opening: the folder is a database then.
    SetDatabaseFolderFinish([](const QString& folder) -> std::optional<QString> {
        if (!TdmAmort::UpgradePending(folder.toStdString()))
            return std::nullopt;
        TdmAmort dm(folder.toStdString());
        const std::string told = dm.FinishUpgrade();
        if (told.empty())
            return std::nullopt;
        return QString::fromStdString(told);
    });
    ShellDialogHooks().FirstRunDatabaseMaintenance = FirstRunLoanDatabaseMaintenance;
}

} // namespace kelro
