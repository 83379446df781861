#include "mpv/MpvMediaPlayer.h"

#include "core/Addresses.h"
#include "mpv/MpvSettings.h"

#include <QMetaObject>
#include <QString>

#include <mpv/client.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

enum Observed : uint64_t { TimePos = 1, Duration, PausedForCache, Seeking, IcyTitle, Seekable };

// Commands that must take effect before the next one (stop before a new item) run
// synchronously; they return quickly, as opening a stream happens on mpv's own threads.
void command(mpv_handle* handle, std::initializer_list<const char*> words)
{
    std::vector<const char*> args(words);
    args.push_back(nullptr);
    mpv_command(handle, args.data());
}

void setFlag(mpv_handle* handle, const char* name, bool value)
{
    int flag = value ? 1 : 0;
    mpv_set_property_async(handle, 0, name, MPV_FORMAT_FLAG, &flag);
}

} // namespace

MpvMediaPlayer::Engine::Engine(Engine&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr))
{
}

MpvMediaPlayer::Engine& MpvMediaPlayer::Engine::operator=(Engine&& other) noexcept
{
    if (this != &other) {
        if (m_handle)
            mpv_terminate_destroy(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

MpvMediaPlayer::Engine::~Engine()
{
    if (m_handle)
        mpv_terminate_destroy(m_handle);
}

MpvMediaPlayer::Engine MpvMediaPlayer::startEngine(const Options& options)
{
    // libmpv refuses to start under a numeric locale other than "C"; Qt may have set
    // the user's locale when the application object was made. (Setting the locale it
    // has already changes nothing, so this is safe beside other threads.)
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* handle = mpv_create();
    if (!handle)
        return {};

    applyCommonMpvSettings(handle, options.nullAudio);
    if (!options.audioFile.empty()) {
        mpv_set_option_string(handle, "ao", "pcm");
        mpv_set_option_string(handle, "ao-pcm-file", options.audioFile.c_str());
        mpv_set_option_string(handle, "ao-pcm-waveheader", "yes");
    }
    const std::string timeout = std::to_string(options.networkTimeoutSeconds);
    const std::pair<const char*, const char*> settings[] = {
        { "audio-display", "no" },
        { "network-timeout", timeout.c_str() },
        { "sub-auto", "no" },
        { "audio-file-auto", "no" },
        { "volume-max", "100" },
        // A voice played faster or slower keeps its pitch, whatever libmpv's default.
        { "audio-pitch-correction", "yes" },
    };
    for (const auto& [name, value] : settings)
        mpv_set_option_string(handle, name, value);

    if (mpv_initialize(handle) < 0) {
        mpv_terminate_destroy(handle);
        return {};
    }
    return Engine(handle);
}

std::unique_ptr<MpvMediaPlayer> MpvMediaPlayer::create(Engine engine, QObject* parent)
{
    if (!engine)
        return nullptr;
    return std::unique_ptr<MpvMediaPlayer>(new MpvMediaPlayer(std::exchange(engine.m_handle, nullptr), parent));
}

MpvMediaPlayer::MpvMediaPlayer(mpv_handle* handle, QObject* parent)
    : MediaPlayer(parent)
    , m_handle(handle)
{
    // The position is watched unless the item cannot be sought (a live station): libmpv
    // reports it many times a second, and a station played all night needs none of those
    // reports; its position is read when it is shown.
    watchPosition(true);
    mpv_observe_property(m_handle, Seekable, "seekable", MPV_FORMAT_FLAG);
    mpv_observe_property(m_handle, Duration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_handle, PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(m_handle, Seeking, "seeking", MPV_FORMAT_FLAG);
    // The title a live station sends in its stream (ICY metadata), where it sends one.
    mpv_observe_property(m_handle, IcyTitle, "metadata/by-key/icy-title", MPV_FORMAT_STRING);
    mpv_set_wakeup_callback(m_handle, &MpvMediaPlayer::wakeUp, this);
}

MpvMediaPlayer::~MpvMediaPlayer()
{
    // Once this returns no wakeup runs any more; a drain already queued dies with
    // this object.
    mpv_set_wakeup_callback(m_handle, nullptr, nullptr);
    mpv_terminate_destroy(m_handle);
}

void MpvMediaPlayer::wakeUp(void* self)
{
    // Called on one of libmpv's threads: hand over and return at once.
    auto* player = static_cast<MpvMediaPlayer*>(self);
    if (!player->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(player, &MpvMediaPlayer::drainEvents, Qt::QueuedConnection);
}

void MpvMediaPlayer::drainEvents()
{
    m_drainQueued = false;
    for (;;) {
        mpv_event* event = mpv_wait_event(m_handle, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
    reportState();
}

void MpvMediaPlayer::reportState()
{
    const PlaybackState now = playbackState();
    if (now == m_reported)
        return;
    m_reported = now;
    emit stateChanged(now);
}

void MpvMediaPlayer::handleEvent(const mpv_event& event)
{
    switch (event.event_id) {
    case MPV_EVENT_START_FILE: {
        const auto* start = static_cast<const mpv_event_start_file*>(event.data);
        // Entry numbers only grow: a newer entry is the one we loaded or one that a
        // playlist we loaded expanded into.
        if (start->playlist_entry_id >= m_entryId && itemActive()) {
            m_entryId = start->playlist_entry_id;
            m_phase = Phase::Opening;
        }
        break;
    }
    case MPV_EVENT_FILE_LOADED:
    case MPV_EVENT_PLAYBACK_RESTART:
        if (m_phase == Phase::Opening)
            m_phase = Phase::Loaded;
        break;
    case MPV_EVENT_END_FILE:
        handleEndFile(event);
        break;
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        const bool isDouble = property->format == MPV_FORMAT_DOUBLE;
        const bool isFlag = property->format == MPV_FORMAT_FLAG;
        switch (event.reply_userdata) {
        case TimePos:
            m_position = isDouble ? *static_cast<double*>(property->data) : 0;
            if (itemActive())
                emit positionChanged(m_position);
            break;
        case Duration:
            m_duration = isDouble ? *static_cast<double*>(property->data) : 0;
            if (itemActive())
                emit durationChanged(m_duration);
            break;
        case PausedForCache:
            m_pausedForCache = isFlag && *static_cast<int*>(property->data);
            break;
        case Seeking:
            m_seeking = isFlag && *static_cast<int*>(property->data);
            break;
        case Seekable:
            // Until libmpv knows, the item is watched as an episode would be.
            if (isFlag)
                watchPosition(*static_cast<int*>(property->data) != 0);
            break;
        case IcyTitle:
            setStreamTitle(property->format == MPV_FORMAT_STRING
                    ? QString::fromUtf8(*static_cast<const char* const*>(property->data))
                    : QString());
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
}

void MpvMediaPlayer::watchPosition(bool watch)
{
    if (watch == m_watchingPosition)
        return;
    m_watchingPosition = watch;
    if (watch)
        mpv_observe_property(m_handle, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    else
        mpv_unobserve_property(m_handle, TimePos);
}

double MpvMediaPlayer::position() const
{
    if (!itemActive())
        return 0;
    if (m_watchingPosition)
        return m_position;
    double now = 0;
    return mpv_get_property(m_handle, "time-pos", MPV_FORMAT_DOUBLE, &now) >= 0 ? now : 0;
}

void MpvMediaPlayer::setStreamTitle(const QString& title)
{
    if (title == m_streamTitle)
        return;
    m_streamTitle = title;
    emit streamTitleChanged(m_streamTitle);
}

void MpvMediaPlayer::handleEndFile(const mpv_event& event)
{
    const auto* end = static_cast<const mpv_event_end_file*>(event.data);
    // Late news from an item already replaced or stopped.
    if (end->playlist_entry_id != m_entryId || !itemActive())
        return;
    // An entry of a playlist before its last: libmpv goes on to the next entry, which
    // is still the same item for the listener.
    const bool moreEntriesFollow = end->playlist_entry_id < m_lastEntryId;
    switch (end->reason) {
    case MPV_END_FILE_REASON_REDIRECT:
        // A playlist: its entries follow as newer entries.
        if (end->playlist_insert_num_entries > 0)
            m_lastEntryId = std::max(
                m_lastEntryId, end->playlist_insert_id + static_cast<int64_t>(end->playlist_insert_num_entries) - 1);
        m_phase = Phase::Opening;
        break;
    case MPV_END_FILE_REASON_ERROR:
        if (moreEntriesFollow) {
            m_phase = Phase::Opening;
            break;
        }
        forgetItem();
        m_phase = Phase::Failed;
        emit failed();
        break;
    case MPV_END_FILE_REASON_EOF:
        if (moreEntriesFollow) {
            m_phase = Phase::Opening;
            break;
        }
        forgetItem();
        m_phase = Phase::Ended;
        emit endedByItself();
        break;
    default:
        // Stopped or replaced by something other than this object's own calls.
        forgetItem();
        m_phase = Phase::Stopped;
        emit stoppedOnRequest();
        break;
    }
}

void MpvMediaPlayer::forgetItem()
{
    setStreamTitle({});
    m_position = 0;
    m_duration = 0;
    m_pausedForCache = false;
    m_seeking = false;
}

void MpvMediaPlayer::setURL(const std::string& address) { openAt(address, 0); }

void MpvMediaPlayer::openAt(const std::string& address, double seconds)
{
    if (!isPlayableAddress(address))
        return;
    m_url = address;
    load(address, seconds);
}

void MpvMediaPlayer::load(const std::string& address, double startSeconds)
{
    // A new item always starts playing, even when the last one was paused.
    m_paused = false;
    setFlag(m_handle, "pause", false);
    forgetItem();
    // Each item is watched until it turns out to be a live one.
    watchPosition(true);

    // Named arguments read the same on every libmpv version, whatever positional
    // arguments later versions put before the options.
    const std::string options
        = startSeconds > 0 ? "start=" + QString::number(startSeconds, 'f', 3).toStdString() : std::string();
    mpv_node values[4];
    const char* keys[4] = { "name", "url", "flags", "options" };
    const char* texts[4] = { "loadfile", address.c_str(), "replace", options.c_str() };
    const int count = options.empty() ? 3 : 4;
    for (int i = 0; i < count; ++i) {
        values[i].format = MPV_FORMAT_STRING;
        values[i].u.string = const_cast<char*>(texts[i]);
    }
    mpv_node_list list { count, values, const_cast<char**>(keys) };
    mpv_node commandNode {};
    commandNode.format = MPV_FORMAT_NODE_MAP;
    commandNode.u.list = &list;

    mpv_node result {};
    if (mpv_command_node(m_handle, &commandNode, &result) < 0) {
        m_phase = Phase::Failed;
        reportState();
        emit failed();
        return;
    }
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (std::string_view(result.u.list->keys[i]) == "playlist_entry_id"
                && result.u.list->values[i].format == MPV_FORMAT_INT64)
                m_entryId = result.u.list->values[i].u.int64;
        }
    }
    mpv_free_node_contents(&result);
    m_lastEntryId = m_entryId;
    m_phase = Phase::Opening;
    reportState();
}

void MpvMediaPlayer::play()
{
    switch (m_phase) {
    case Phase::Stopped:
    case Phase::Ended:
    case Phase::Failed:
        // Like a stopped player's play button: start the last item again.
        if (!m_url.empty())
            load(m_url, 0);
        break;
    case Phase::Opening:
    case Phase::Loaded:
        m_paused = false;
        setFlag(m_handle, "pause", false);
        reportState();
        break;
    }
}

void MpvMediaPlayer::pause()
{
    if (!itemActive())
        return;
    m_paused = true;
    setFlag(m_handle, "pause", true);
    reportState();
}

void MpvMediaPlayer::stop()
{
    const bool wasActive = itemActive();
    // Also clears whatever a playlist left queued behind the item.
    command(m_handle, { "stop" });
    forgetItem();
    m_phase = Phase::Stopped;
    reportState();
    if (wasActive)
        emit stoppedOnRequest();
}

int MpvMediaPlayer::PlayState() const { return playStateNumber(playbackState(), loadingStage()); }

LoadingStage MpvMediaPlayer::loadingStage() const
{
    if (m_phase == Phase::Opening)
        return LoadingStage::Opening;
    return m_pausedForCache ? LoadingStage::Buffering : LoadingStage::Seeking;
}

PlaybackState MpvMediaPlayer::playbackState() const
{
    switch (m_phase) {
    case Phase::Stopped:
        return PlaybackState::Stopped;
    case Phase::Ended:
        return PlaybackState::Ended;
    case Phase::Failed:
        return PlaybackState::Failed;
    case Phase::Opening:
        return m_paused ? PlaybackState::Paused : PlaybackState::Loading;
    case Phase::Loaded:
        if (m_paused)
            return PlaybackState::Paused;
        return m_pausedForCache || m_seeking ? PlaybackState::Loading : PlaybackState::Playing;
    }
    return PlaybackState::Stopped;
}

bool MpvMediaPlayer::mute() const { return m_muted; }

void MpvMediaPlayer::setMute(bool muted)
{
    m_muted = muted;
    setFlag(m_handle, "mute", muted);
}

void MpvMediaPlayer::setVolume(int volume)
{
    m_volume = std::clamp(volume, 0, 100);
    double value = m_volume;
    mpv_set_property_async(m_handle, 0, "volume", MPV_FORMAT_DOUBLE, &value);
}

void MpvMediaPlayer::setSpeed(double speed)
{
    MediaPlayer::setSpeed(speed);
    // The pitch stays: the engine is started with audio-pitch-correction.
    double value = m_speed;
    mpv_set_property_async(m_handle, 0, "speed", MPV_FORMAT_DOUBLE, &value);
}

void MpvMediaPlayer::setCurrentPosition(int seconds)
{
    if (m_phase != Phase::Loaded)
        return;
    const std::string target = std::to_string(std::max(seconds, 0));
    command(m_handle, { "seek", target.c_str(), "absolute" });
}

double MpvMediaPlayer::currentPosition() const { return position(); }

double MpvMediaPlayer::duration() const { return itemActive() ? m_duration : 0; }

QString MpvMediaPlayer::currentPositionString() const
{
    if (!itemActive())
        return {};
    return formatPlayTime(position());
}

QString MpvMediaPlayer::durationString() const
{
    if (!itemActive())
        return {};
    return formatPlayTime(m_duration);
}

QString MpvMediaPlayer::durationInfo() const
{
    if (!itemActive() || !(m_duration > 0))
        return QStringLiteral("0");
    // Milliseconds are all the precision a length needs; no trailing zeros.
    QString text = QString::number(std::round(m_duration * 1000) / 1000, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString MpvMediaPlayer::status() const { return playbackStatusText(playbackState(), loadingStage()); }

std::string MpvMediaPlayer::propertyText(const char* name) const
{
    char* value = mpv_get_property_string(m_handle, name);
    if (!value)
        return {};
    std::string text(value);
    mpv_free(value);
    return text;
}
