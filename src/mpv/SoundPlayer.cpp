#include "mpv/SoundPlayer.h"

#include "mpv/MpvSettings.h"
#include "mpv/PlayerResources.h"

#include <QFile>
#include <QResource>

#include <mpv/client.h>
#include <mpv/stream_cb.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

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

namespace {

quint32 littleEndian(const char* bytes, int count)
{
    quint32 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

} // namespace

// A sound as libmpv's raw-audio reader takes it: the samples of a plain PCM wave file
// and how to read them. Read so, libmpv does not try each of its container readers on
// the bytes, which would keep most of those in memory for as long as the program runs.
struct RawSound {
    QByteArray wave;
    // Empty where the file is not plain PCM: the whole file is then played as it is.
    QByteArray samples;
    std::string format;
    std::string rate;
    std::string channels;
};

static RawSound rawSound(QByteArray wave)
{
    RawSound sound { std::move(wave), {}, {}, {}, {} };
    const QByteArray& bytes = sound.wave;
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return sound;
    quint32 tag = 0, channels = 0, rate = 0, bits = 0;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype body = at + 8;
        const qsizetype size = std::min<qsizetype>(littleEndian(bytes.constData() + at + 4, 4), bytes.size() - body);
        if (id == "fmt " && size >= 16) {
            tag = littleEndian(bytes.constData() + body, 2);
            channels = littleEndian(bytes.constData() + body + 2, 2);
            rate = littleEndian(bytes.constData() + body + 4, 4);
            bits = littleEndian(bytes.constData() + body + 14, 2);
        } else if (id == "data") {
            const char* format = bits == 8 ? "u8"
                : bits == 16               ? "s16le"
                : bits == 24               ? "s24le"
                : bits == 32               ? "s32le"
                                           : nullptr;
            if (tag == 1 && format && channels > 0 && rate > 0 && size > 0) {
                sound.samples = QByteArray::fromRawData(bytes.constData() + body, size);
                sound.format = format;
                sound.rate = std::to_string(rate);
                sound.channels = std::to_string(channels);
            }
            break;
        }
        at = body + size + (size & 1);
    }
    return sound;
}

struct SoundStreams {
    RawSound click;
    RawSound start;
};

static int openSound(void* userData, char* uri, mpv_stream_cb_info* info)
{
    // Called on one of libmpv's threads; the sound bytes are never changed after the
    // player is made, so reading them here needs no lock.
    const auto* player = static_cast<const SoundStreams*>(userData);
    const std::string_view address(uri);
    const RawSound* sound = address == ClickAddress ? &player->click
        : address == StartAddress                   ? &player->start
                                                    : nullptr;
    const QByteArray* data = !sound ? nullptr : sound->samples.isEmpty() ? &sound->wave : &sound->samples;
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
    , m_streams(
          new SoundStreams { rawSound(waveFile(Desktop::Sound::Click)), rawSound(waveFile(Desktop::Sound::Start)) })
{
    mpv_stream_cb_add_ro(m_handle, Protocol, m_streams.get(), openSound);
}

SoundPlayer::~SoundPlayer() { mpv_terminate_destroy(m_handle); }

void SoundPlayer::play(Desktop::Sound sound)
{
    // Nobody waits for this handle's events; drop them so that its queue never fills.
    discardEvents();
    const RawSound& raw = sound == Desktop::Sound::Click ? m_streams->click : m_streams->start;
    if (raw.samples.isEmpty()) {
        mpv_set_option_string(m_handle, "demuxer", "lavf");
    } else {
        mpv_set_option_string(m_handle, "demuxer", "rawaudio");
        mpv_set_option_string(m_handle, "demuxer-rawaudio-format", raw.format.c_str());
        mpv_set_option_string(m_handle, "demuxer-rawaudio-rate", raw.rate.c_str());
        mpv_set_option_string(m_handle, "demuxer-rawaudio-channels", raw.channels.c_str());
    }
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

std::string SoundPlayer::propertyText(const char* name) const
{
    char* text = mpv_get_property_string(m_handle, name);
    if (!text)
        return {};
    std::string value(text);
    mpv_free(text);
    return value;
}

void SoundPlayer::discardEvents()
{
    while (mpv_wait_event(m_handle, 0)->event_id != MPV_EVENT_NONE) { }
}
