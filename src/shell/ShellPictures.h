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

// Starts reading a picture on a thread of its own; the next readShellPicture of that
// path takes the result. Decoding the large pictures is work the window need not wait
// through while it is being built.
void readShellPictureAhead(const QString& path);
// The window's and the splash's pictures, read ahead (once the application exists:
// the reader looks up its plugins); asking again while they are
// still waiting to be taken does nothing.
void readShellPicturesAhead();
