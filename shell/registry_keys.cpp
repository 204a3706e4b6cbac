#include "shell/registry_keys.h"

namespace kelro {

const QString MakerKey = "Software\\Wendmoor Software";
const QString ProductKeyName = "Kelvaro! v5.5";
const QString ProductKey = MakerKey + "\\" + ProductKeyName;
const QString PrinterKey = ProductKey + "\\Printer";

} // namespace kelro
