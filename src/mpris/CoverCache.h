// The cover of the book being played, kept as a file in the program's cache folder so
// that the desktop's media panel can show it by its file:// address.
#pragma once

#include <QByteArray>
#include <QString>

class CoverCache {
public:
    // The program's cache folder (created when first written).
    CoverCache();
    explicit CoverCache(QString folder);

    // Keeps the picture and returns its file:// address; empty for bytes that are no
    // picture. The file is named after its content, so that a desktop that caches
    // pictures by address never shows the last book's cover for the next one; the file
    // kept before it is removed.
    QString keep(const QByteArray& bytes);

private:
    QString m_folder;
    QString m_kept;
};
