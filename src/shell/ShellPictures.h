// The shell's compiled-in pictures (window background, tray icon, splash, about);
// registering them more than once is harmless.
#pragma once

#include <QImage>
#include <QString>

void initShellPictures();

// One of the compiled-in PNG pictures, read by Qt's own PNG reader. Left to guess the
// format, Qt would first load every image plugin installed to ask each whether it
// knows the bytes: a cost the start-up pays for nothing, as these are all PNG.
[[nodiscard]] QImage readShellPicture(const QString& path);
