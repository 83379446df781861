/*
 * Decodes compiled-in PNG pictures, either on the spot or through a future left in a map under the
 * picture's path. The mutex guards the map alone; decoding and waiting happen outside it.
 */
#include "shell/ShellPictures.h"

#include <QImageReader>

#include <future>
#include <map>
#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerPictures() { Q_INIT_RESOURCE(pictures); }

namespace {

QImage readPicture(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// The pictures being read ahead, each taken by the first reader that asks for it.
std::mutex earlyMutex;
std::map<QString, std::future<QImage>> early;

} // namespace

void initShellPictures() { registerPictures(); }

void readShellPictureAhead(const QString& path)
{
    registerPictures();
    const std::lock_guard<std::mutex> guard(earlyMutex);
    // Look before starting: std::async would begin a second decode even if emplace then turned the
    // duplicate away.
    if (early.find(path) == early.end())
        early.emplace(path, std::async(std::launch::async, [path] { return readPicture(path); }));
}

QImage readShellPicture(const QString& path)
{
    std::future<QImage> ahead;
    {
        const std::lock_guard<std::mutex> guard(earlyMutex);
        if (const auto found = early.find(path); found != early.end()) {
            ahead = std::move(found->second);
            early.erase(found);
        }
    }
    // The future was moved out under the lock, so get can wait for an unfinished decode without
    // blocking other callers. It is invalid when nothing was read ahead.
    return ahead.valid() ? ahead.get() : readPicture(path);
}

void readShellPicturesAhead()
{
    for (const char* picture : { ":/pictures/background.png", ":/pictures/tray.png", ":/pictures/splash.png" })
        readShellPictureAhead(QString::fromLatin1(picture));
}
