#include "player/SoundPlayer.h"

#include "player/MpvSettings.h"
#include "player/PlayerResources.h"

#include <QFile>
#include <QResource>

#include <mpv/client.h>
#include <mpv/stream_cb.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <string_view>

namespace {

// The wave files reach libmpv through a protocol of our own that reads them from
// memory; nothing is written to disk.
constexpr const char* Protocol = "songtaosound";
constexpr const char* ClickAddress = "songtaosound://click";
constexpr const char* StartAddress = "songtaosound://start";

struct Reader {
    const QByteArray* data;
    int64_t position = 0;
};

int64_t readSound(void* cookie, char* buffer, uint64_t size)
{
    auto* reader = static_cast<Reader*>(cookie);
    const int64_t left = reader->data->size() - reader->position;
    const int64_t count = std::min<int64_t>(left, static_cast<int64_t>(size));
    if (count <= 0)
        return 0;
    std::memcpy(buffer, reader->data->constData() + reader->position, static_cast<size_t>(count));
    reader->position += count;
    return count;
}

int64_t seekSound(void* cookie, int64_t offset)
{
    auto* reader = static_cast<Reader*>(cookie);
    if (offset < 0 || offset > reader->data->size())
        return MPV_ERROR_GENERIC;
    reader->position = offset;
    return offset;
}

int64_t soundSize(void* cookie) { return static_cast<Reader*>(cookie)->data->size(); }

void closeSound(void* cookie) { delete static_cast<Reader*>(cookie); }

QByteArray readResource(const char* path)
{
    // Stored as they are, the bytes compiled into the program are used in place: a
    // copy would only take memory for as long as the program runs.
    const QResource resource(QString::fromLatin1(path));
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), resource.size());
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

struct SoundStreams {
    const QByteArray* click;
    const QByteArray* start;
};

static int openSound(void* userData, char* uri, mpv_stream_cb_info* info)
{
    // Called on one of libmpv's threads; the sound bytes are never changed after the
    // player is made, so reading them here needs no lock.
    const auto* player = static_cast<const SoundStreams*>(userData);
    const std::string_view address(uri);
    const QByteArray* data = address == ClickAddress ? player->click
        : address == StartAddress                    ? player->start
                                                     : nullptr;
    if (!data || data->isEmpty())
        return MPV_ERROR_LOADING_FAILED;
    info->cookie = new Reader { data };
    info->read_fn = readSound;
    info->seek_fn = seekSound;
    info->size_fn = soundSize;
    info->close_fn = closeSound;
    return 0;
}

QByteArray SoundPlayer::waveFile(Desktop::Sound sound)
{
    initPlayerResources();
    return readResource(sound == Desktop::Sound::Click ? ":/sounds/click.wav" : ":/sounds/start.wav");
}

std::unique_ptr<SoundPlayer> SoundPlayer::create(const Options& options)
{
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* handle = mpv_create();
    if (!handle)
        return nullptr;
    applyCommonMpvSettings(handle, options.nullAudio);
    if (mpv_initialize(handle) < 0) {
        mpv_terminate_destroy(handle);
        return nullptr;
    }
    return std::unique_ptr<SoundPlayer>(new SoundPlayer(handle));
}

SoundPlayer::SoundPlayer(mpv_handle* handle)
    : m_handle(handle)
    , m_click(waveFile(Desktop::Sound::Click))
    , m_start(waveFile(Desktop::Sound::Start))
    , m_streams(new SoundStreams { &m_click, &m_start })
{
    mpv_stream_cb_add_ro(m_handle, Protocol, m_streams.get(), openSound);
}

SoundPlayer::~SoundPlayer() { mpv_terminate_destroy(m_handle); }

void SoundPlayer::play(Desktop::Sound sound)
{
    // Nobody waits for this handle's events; drop them so that its queue never fills.
    discardEvents();
    const char* args[]
        = { "loadfile", sound == Desktop::Sound::Click ? ClickAddress : StartAddress, "replace", nullptr };
    mpv_command(m_handle, args);
}

bool SoundPlayer::isPlaying() const
{
    int idle = 1;
    if (mpv_get_property(m_handle, "idle-active", MPV_FORMAT_FLAG, &idle) < 0)
        return false;
    return !idle;
}

void SoundPlayer::discardEvents()
{
    while (mpv_wait_event(m_handle, 0)->event_id != MPV_EVENT_NONE) { }
}
