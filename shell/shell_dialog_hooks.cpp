/*
 * Fills the shared dialog hooks with the shell's printer setup, global settings, about box and
 * tip-of-the-day dialogs, and installs the default account seeder, so it must run before anything
 * reads those hooks.
 */
#include "shell/shell_dialog_hooks.h"

#include "shell/about_box.h"
#include "shell/account_dialog.h"
#include "shell/global_settings_dialog.h"
#include "shell/kelro55_main.h"
#include "shell/main_true.h"
#include "shell/printer_dialog.h"
#include "shell/progress_window.h"
#include "shell/settings_store.h"
#include "shell/tip_of_the_day.h"

namespace kelro {

void RegisterShellDialogs()
{
    TShellDialogHooks& hooks = ShellDialogHooks();
    hooks.PrinterSetup = ShowPrinterSetup;
    hooks.GlobalOptions = ShowGlobalSettings;
    hooks.About = ShowAboutBox;
    hooks.TipOfTheDay = ShowTipOfTheDay;
    // Maintenance runs once the loan database offers its steps.
    hooks.FirstRunDatabaseMaintenance = [](QWidget* owner) {
        // With no maintenance provider the first-run hook does nothing, and no settings folder is
        // read.
        if (HasDatabaseMaintenanceProvider())
            RunDatabaseMaintenance(owner, DatabaseMaintenanceFor(SettingsStore().DatabaseFolder()));
    };
    SetDefaultAccountSeeder(SeedDefaultAccount);
}

} // namespace kelro
