#pragma once
// The loan database's part of the shell: the two maintenance steps the
// progress window runs (pack, then re-index), the first run's maintenance,
// which creates an empty database first when the folder holds no tables yet,
// and the look at a folder the user chooses for the database.
#include <QString>
#include <memory>

#include "amortization/loan_db/amort_dm.h"
#include "shell/progress_window.h"

class QWidget;

namespace kelro {

// Registers the maintenance steps with the progress window, the first run's
// maintenance with the main window, and with the database folder browser the
// check that the tables of a chosen folder are those of a loan database. Called once by the program's entry
// point, after the shell's own dialogs are registered.
void RegisterLoanDatabaseHooks();

// A data module on the "Database" setting's folder that reads the setting
// again before pack and re-index.
std::unique_ptr<TdmAmort> CreateAmortDataModule();

// Pack and re-index of the tables in folder, reporting to the progress bar.
TDatabaseMaintenance LoanDatabaseMaintenance(const QString& folder);

// The first run: the database folder is made when missing, empty version 2
// tables are created when it holds none, then the progress window packs and
// re-indexes them.
void FirstRunLoanDatabaseMaintenance(QWidget* owner);

} // namespace kelro
