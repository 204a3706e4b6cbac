#include "amortization/loan_db/loan_db_hooks.h"
#include "app/calculator_modules.h"
#include "shell/main_true.h"
#include "shell/shell_dialog_hooks.h"

// No command-line arguments are read.
int main(int argc, char** argv)
{
    kelro::TApplication app(argc, argv);
    kelro::SetApplicationNames();

    // The shared dialogs first: start-up seeds the default account through them.
    kelro::RegisterShellDialogs();
    // After the shell's dialogs: the loan database's first-run maintenance
    // takes the place of the shell's plain one.
    kelro::RegisterLoanDatabaseHooks();
    kelro::TGlobalClasses globals;
    kelro::RegisterBuiltCalculatorModules();
    const int code = kelro::RunMainWindow();
    // An orderly end: the run is counted.
    globals.Finish();
    return code;
}
