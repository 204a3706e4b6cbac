#pragma once
// Where a window stands, kept under a registry key: saved when it closes,
// put back when it opens, and brought back inside the screen.
#include "platform/registry.h"

class QWidget;

namespace kelro {

// A window's position under the current sub-key of store, as the top-left
// corner of its client area (the part inside the window manager's frame).
// A frame reaching past the left or top edge is first moved to 1 (moving the
// window there); then "Left" and "Top" are written.
void SaveFormPosition(QWidget* form, TStRegIni& store);
// Puts the client area at "Left" and "Top" of the current sub-key, the
// window's current position as default; the size is left as it is. With
// neither value stored the window is left for the window manager to place.
void RestoreFormPosition(QWidget* control, TStRegIni& store);
// Moves a window whose client area reaches past the right or bottom edge of
// its screen's free area back inside it (the left and top edges win when it
// is larger than the screen); a window inside is left where it is.
void KeepOnScreen(QWidget* window);

} // namespace kelro
