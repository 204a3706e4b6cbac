#pragma once
// Where the program keeps its settings: the product key below
// HKEY_CURRENT_USER, "Software\Wendmoor Software\Kelvaro! v5.5", and its
// "Printer" sub-key.
#include <QString>

namespace kelro {

extern const QString MakerKey;        // "Software\Wendmoor Software"
extern const QString ProductKeyName;  // "Kelvaro! v5.5"
extern const QString ProductKey;      // MakerKey + "\" + ProductKeyName
extern const QString PrinterKey;      // ProductKey + "\Printer"

} // namespace kelro
