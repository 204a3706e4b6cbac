#pragma once
// Copies between a window's controls and its transfer record, following
// the record's one list of controls (transfer.h). Each control is found by
// its objectName under root.
#include <string>
#include <vector>

#include "platform/transfer.h"

class QWidget;

namespace kelro {

// Record to controls: captions, check marks, combo items then index and
// text, memo lines, entry-field values. Throws std::logic_error when a
// control is missing or of the wrong kind (a fault of the window).
void TransferToForm(QWidget* root, const TTransferList& list);
// Controls to record; entry fields take over what was typed first.
void TransferFromForm(QWidget* root, const TTransferList& list);
// Every mismatch between the list and the controls under root; empty when
// each slot has a control of its kind.
std::vector<std::string> CheckControls(QWidget* root, const TTransferList& list);

} // namespace kelro
