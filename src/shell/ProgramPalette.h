// The colours every window starts from: dark, with the blue of the main window's
// frame. Pages refine them with style sheets; whatever a page leaves unstyled
// (list corners, check boxes, dialogs) still matches.
#pragma once

#include <QPalette>

[[nodiscard]] QPalette programPalette();
