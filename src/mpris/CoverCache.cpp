/*
 * Checks that bytes are a readable picture, writes them under a name made from their hash, and
 * returns the file's address while keeping one file per object.
 */
#include "mpris/CoverCache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

CoverCache::CoverCache()
    : CoverCache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
{
}

CoverCache::CoverCache(QString folder)
    : m_folder(std::move(folder))
{
}

QString CoverCache::keep(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The format is detected from the content and becomes the file's extension.
    const QByteArray format = reader.format();
    if (bytes.isEmpty() || format.isEmpty() || !reader.canRead())
        return {};

    const QString name
        = QStringLiteral("cover-%1.%2")
              .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16)))
              .arg(QString::fromLatin1(format));
    const QString path = QDir(m_folder).filePath(name);
    // The same bytes give the same path, so a repeated cover is not written again.
    if (path != m_kept) {
        if (!QDir().mkpath(m_folder))
            return {};
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return {};
        // Removed only after the new file is committed; a failed write leaves the earlier cover in
        // place.
        if (!m_kept.isEmpty())
            QFile::remove(m_kept);
        m_kept = path;
    }
    return QUrl::fromLocalFile(path).toString();
}
