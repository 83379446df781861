// The cover kept for the desktop's media panel, in a folder of the test's own.
#include "mpris/CoverCache.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Feeds the cover cache small one-colour pictures drawn in memory and checks the file address it
// hands back. Each test has its own temporary folder, removed when the test ends. The address is
// turned back into a path to see which file is really on disk.
QByteArray picture(const char* format, QRgb colour)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A file that cannot be opened gives empty bytes, which never match a drawn picture.
QByteArray fileBytes(const QString& address)
{
    QFile file(QUrl(address).toLocalFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(CoverCacheTest, KeepsAPictureAsAFileOfItsKind)
{
    QTemporaryDir home;
    // This folder does not exist yet, so the test also needs the cache to create it.
    const QString folder = home.filePath(QStringLiteral("cache"));
    CoverCache covers(folder);
    const struct {
        const char* format;
        const char* suffix;
    } cases[] = { { "PNG", ".png" }, { "BMP", ".bmp" }, { "JPEG", ".jpeg" } };
    for (const auto& c : cases) {
        const QByteArray bytes = picture(c.format, qRgb(200, 30, 30));
        const QString address = covers.keep(bytes);
        ASSERT_TRUE(address.startsWith(QStringLiteral("file://") + folder + QStringLiteral("/cover-")))
            << address.toStdString();
        EXPECT_TRUE(address.endsWith(QString::fromLatin1(c.suffix))) << address.toStdString();
        // The stored bytes must equal those given, so the picture is not encoded anew.
        EXPECT_EQ(fileBytes(address), bytes) << c.format;
    }
}

TEST(CoverCacheTest, BytesThatAreNoPictureGiveNoAddress)
{
    QTemporaryDir home;
    CoverCache covers(home.path());
    for (const QByteArray& bytes : { QByteArray(), QByteArray("<html>not found</html>") })
        EXPECT_TRUE(covers.keep(bytes).isEmpty()) << bytes.toStdString();
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::Files).isEmpty());
}

TEST(CoverCacheTest, TheNextBooksCoverReplacesTheLast)
{
    QTemporaryDir home;
    CoverCache covers(home.path());
    const QString first = covers.keep(picture("PNG", qRgb(0, 0, 255)));
    // The same bytes give the same address again, so an unchanged cover looks unchanged to the
    // desktop.
    EXPECT_EQ(covers.keep(picture("PNG", qRgb(0, 0, 255))), first);
    const QString second = covers.keep(picture("PNG", qRgb(0, 255, 0)));
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFile::exists(QUrl(first).toLocalFile()));
    // One cover is kept at a time: the first file is gone and nothing else is left.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList { QUrl(second).fileName() });
}

}
