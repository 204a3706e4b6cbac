#pragma once
// Connects the main window's shared-dialog menu items and the start-up seeding
// of the default account to the dialogs that serve them. Called by the
// program's entry point before the process-wide objects are made.
namespace kelro {

void RegisterShellDialogs();

} // namespace kelro
