// Where the catalogue page's category buttons and tab headers stand on the screen, for
// the state probe: an outside test clicks them there and checks that none is cut off.
#pragma once

#include <QString>

class CataloguePage;

// "frame=X,Y,W,H headers=X,Y,W,H,T/... buttons=N:X,Y,W,H/..." in the main window's
// coordinates: the frame that clips the tab control, each tab header with the width of
// its text (T), and each button of the shown tab by its number.
[[nodiscard]] QString describeCatalogueLayout(const CataloguePage& page);
