// The shell's compiled-in pictures (window background, tray icon, splash, about);
// registering them more than once is harmless.
#pragma once

void initShellPictures();
