#include "shell/ShellPictures.h"

#include <QImageReader>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerPictures() { Q_INIT_RESOURCE(pictures); }

void initShellPictures() { registerPictures(); }

QImage readShellPicture(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
