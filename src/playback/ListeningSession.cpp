#include "playback/ListeningSession.h"

#include "core/Gbk.h"

ListeningSession::ListeningSession(Parts parts, QObject* parent)
    : QObject(parent)
    , m_player(parts.player)
    , m_playerAlive(&parts.player)
    , m_sequencer(parts.state, EpisodeIndex, parts.player, parts.loader, parts.desktop)
    , m_reconnect(parts.reconnectClock, parts.reconnectTiming)
    , m_sleepTimer(m_timerTarget, parts.sleepClock)
{
    parts.loader.setAnswerHandler([this](int ticket, const std::string& page) {
        if (!m_closed)
            m_sequencer.episodePageArrived(ticket, page);
    });

    // The session is the player's only listener. The connections are kept so that they
    // can be undone even when the player has gone first.
    m_playerConnections = {
        connect(&m_player, &MediaPlayer::stateChanged, this, &ListeningSession::handleState),
        connect(&m_player, &MediaPlayer::endedByItself, this, &ListeningSession::handleEndedByItself),
        connect(&m_player, &MediaPlayer::failed, this, &ListeningSession::handleFailed),
        connect(&m_player, &MediaPlayer::positionChanged, this, &ListeningSession::handlePosition),
        connect(&m_player, &MediaPlayer::durationChanged, this, &ListeningSession::durationChanged),
        connect(&m_player, &MediaPlayer::streamTitleChanged, this,
            [this](const QString& title) {
                if (m_source.kind == SourceKind::Station)
                    emit streamTitleChanged(title);
            }),
    };

    // The listener chose an episode: a station being brought back is no longer wanted,
    // even before the episode's page has come.
    connect(&m_sequencer, &BookSequencer::episodeRequested, this, [this] {
        ++m_choice;
        endStation();
    });
    connect(&m_sequencer, &BookSequencer::episodeStarting, this, [this](int row) {
        endStation();
        m_sleepTimer.handleBookStarted();
        setSource({ SourceKind::Episode, row, {}, {} });
    });
    connect(&m_sequencer, &BookSequencer::statusTextChanged, this, &ListeningSession::statusChanged);
    // The timer counts the episodes that end by themselves; when it runs out with one, the
    // book stays there and the next episode is not asked for.
    m_sequencer.setEndOfEpisodeGate([this] { return !m_sleepTimer.handleEpisodeEnded(); });

    connect(&m_reconnect, &StationReconnect::reconnect, this, &ListeningSession::handleReconnect);
    connect(&m_reconnect, &StationReconnect::changed, this, &ListeningSession::statusChanged);
}

ListeningSession::~ListeningSession()
{
    // Whoever listened is told nothing more: the session is going, and the pages that
    // listened may be going with it.
    blockSignals(true);
    m_sequencer.blockSignals(true);
    m_sleepTimer.blockSignals(true);
    m_reconnect.blockSignals(true);
    close();
}

QString ListeningSession::streamTitle() const
{
    return m_source.kind == SourceKind::Station ? m_player.streamTitle() : QString();
}

QString ListeningSession::title() const
{
    switch (m_source.kind) {
    case SourceKind::Nothing:
        break;
    case SourceKind::Episode:
    case SourceKind::LocalEntry:
        return fromGbk(m_sequencer.playingEpisodeName());
    case SourceKind::Station:
        return m_source.stationName;
    }
    return {};
}

QString ListeningSession::statusText() const
{
    // A book's failure is the book's: a station shows its own tries or the player's text.
    if (m_source.kind == SourceKind::Station) {
        const QString reconnecting = m_reconnect.statusText();
        return reconnecting.isEmpty() ? m_player.status() : reconnecting;
    }
    return m_sequencer.statusText();
}

void ListeningSession::playStation(const QString& name, const std::string& address)
{
    if (m_closed)
        return;
    ++m_choice;
    // Whatever played ends as itself (a book keeps its place) before the station starts.
    m_sequencer.endBook();
    m_reconnect.handleStopped();
    m_player.stop();
    m_reconnect.handleStationStarted(address);
    m_sleepTimer.handleStationStarted();
    setSource({ SourceKind::Station, -1, name, address });
    m_player.setURL(address);
    emit stationStarted(name);
}

bool ListeningSession::playsBook() const
{
    return m_source.kind == SourceKind::Episode || m_source.kind == SourceKind::LocalEntry;
}

bool ListeningSession::bookHasThePlayButton() const { return m_source.kind != SourceKind::Station; }

void ListeningSession::play()
{
    if (m_closed)
        return;
    // A book goes on through its sequencer, which makes it follow on again.
    if (bookHasThePlayButton())
        m_sequencer.playOrPause(true);
    else
        m_player.play();
}

void ListeningSession::pause()
{
    if (m_closed)
        return;
    m_sleepTimer.handlePausedByHand();
    if (bookHasThePlayButton())
        m_sequencer.playOrPause(false);
    else
        m_player.pause();
}

void ListeningSession::togglePlay()
{
    if (state() == PlaybackState::Playing)
        pause();
    else
        play();
}

void ListeningSession::stop()
{
    if (m_closed)
        return;
    m_sequencer.endBook();
    // Between two tries of a station the player has nothing to stop: the tries end here
    // all the same.
    m_reconnect.handleStopped();
    m_player.stop();
    emit statusChanged();
}

void ListeningSession::setMute(bool muted) { m_player.setMute(muted); }

void ListeningSession::setVolume(int volume)
{
    m_volume = volume;
    m_player.setVolume(volume);
}

void ListeningSession::seekTo(int seconds) { m_player.setCurrentPosition(seconds); }

void ListeningSession::setSpeed(double speed) { m_player.setSpeed(speed); }

void ListeningSession::close()
{
    if (m_closed)
        return;
    // A player that went first is told nothing more.
    if (m_playerAlive)
        m_sequencer.endBook();
    m_reconnect.handleStopped();
    m_sleepTimer.choose(SleepChoice::Off, false);
    for (const QMetaObject::Connection& connection : m_playerConnections)
        disconnect(connection);
    m_closed = true;
}

void ListeningSession::TimerTarget::pause() { m_session.m_player.pause(); }

void ListeningSession::setSource(PlayingSource source)
{
    // Told even when it reads the same (the first episode of another book, a station
    // started again): it is a new item all the same.
    m_source = std::move(source);
    emit sourceChanged();
}

void ListeningSession::endStation() { m_reconnect.handleStopped(); }

void ListeningSession::handleState(PlaybackState state)
{
    if (state == PlaybackState::Playing) {
        m_sleepTimer.handlePlaying();
        if (m_source.kind == SourceKind::Station)
            m_reconnect.handlePlaying();
    }
    emit stateChanged(state);
    emit statusChanged();
}

void ListeningSession::handleEndedByItself()
{
    if (playsBook())
        m_sequencer.handleEndedByItself();
    else if (m_source.kind == SourceKind::Station)
        (void)m_reconnect.handleDropped();
    emit statusChanged();
}

void ListeningSession::handleFailed()
{
    if (m_source.kind == SourceKind::Station)
        (void)m_reconnect.handleDropped();
    emit statusChanged();
}

void ListeningSession::handlePosition(double seconds)
{
    if (playsBook()) {
        m_sequencer.handlePosition(seconds);
        m_sleepTimer.handlePosition(seconds, m_player.duration());
    }
    emit positionChanged(seconds);
}

void ListeningSession::handleReconnect(const std::string& address)
{
    // Only the station that dropped is brought back, and only while it is what plays.
    if (m_closed || m_source.kind != SourceKind::Station || m_source.stationAddress != address)
        return;
    // The player stands ended or failed: a new load replaces nothing, so no stop is reported.
    m_player.setURL(address);
}
