// The one owner of what plays. The session alone hears the media player; it knows the
// source playing now (an episode of a book, a station, an entry of a local package) and
// hands the book sequencer, the station reconnect and the sleep timer only the events of
// their own source. Starting a source ends everything that belonged to the one before
// (a page still asked for, a station's retries and their clock, the timer's episode
// count) before the new one starts, so no late answer or wake-up of the old source can
// act. Pages, the tray, the desktop's media controls and the state probe send their
// intentions here and show what the session reports.
#pragma once

#include "core/SharedState.h"
#include "playback/BookSequencer.h"
#include "playback/MediaPlayer.h"
#include "playback/SleepTimer.h"
#include "playback/StationReconnect.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <string>
#include <vector>

class Desktop;
class WakeClock;

// What kind of thing plays.
enum class SourceKind { Nothing, Episode, Station, LocalEntry };

// The source playing now, or last played.
struct PlayingSource {
    SourceKind kind = SourceKind::Nothing;
    // An episode or a package's entry: its row in the book's list.
    int episode = -1;
    // A station: its name as the list showed it (without the hint), and its address.
    QString stationName;
    std::string stationAddress;
};

class ListeningSession : public QObject {
    Q_OBJECT
public:
    struct Parts {
        MediaPlayer& player;
        SharedState& state;
        EpisodePageLoader& loader;
        Desktop& desktop;
        // The station reconnect's tries and the sleep timer's countdown wake on these.
        WakeClock& reconnectClock;
        WakeClock& sleepClock;
        StationReconnect::Timing reconnectTiming {};
    };

    explicit ListeningSession(Parts parts, QObject* parent = nullptr);
    ~ListeningSession() override;

    // The book shown on the player page and being heard, and the row it has reached.
    BookRecord CurrentBook;
    int EpisodeIndex = 0;

    // The parts: the book's order of episodes (and its list), the timer, the reconnect.
    [[nodiscard]] BookSequencer& book() { return m_sequencer; }
    [[nodiscard]] const BookSequencer& book() const { return m_sequencer; }
    [[nodiscard]] SleepTimer& sleepTimer() { return m_sleepTimer; }
    [[nodiscard]] const SleepTimer& sleepTimer() const { return m_sleepTimer; }
    [[nodiscard]] const StationReconnect& reconnect() const { return m_reconnect; }
    // The player, for what only it can tell; every command goes through the session.
    [[nodiscard]] const MediaPlayer& player() const { return m_player; }

    // What plays, and how.
    [[nodiscard]] const PlayingSource& source() const { return m_source; }
    [[nodiscard]] PlaybackState state() const { return m_player.playbackState(); }
    // The state as the program has always numbered it (MediaPlayer::PlayStateNumber).
    [[nodiscard]] int PlayState() const { return m_player.PlayState(); }
    [[nodiscard]] double position() const { return m_player.currentPosition(); }
    [[nodiscard]] double length() const { return m_player.duration(); }
    [[nodiscard]] QString positionText() const { return m_player.currentPositionString(); }
    [[nodiscard]] QString lengthText() const { return m_player.durationString(); }
    [[nodiscard]] double speed() const { return m_player.speed(); }
    [[nodiscard]] bool muted() const { return m_player.mute(); }
    [[nodiscard]] int volume() const { return m_volume; }
    [[nodiscard]] QString streamTitle() const;
    // The episode's name (GBK bytes converted) or the station's name; empty for nothing.
    [[nodiscard]] QString title() const;
    // The status line: a book's failure while it stands, a station's tries while it is
    // brought back, otherwise the player's own text.
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QString reconnectText() const { return m_reconnect.statusText(); }
    [[nodiscard]] QString sleepText() const { return m_sleepTimer.displayText(); }

    // The listener's intentions.
    void playStation(const QString& name, const std::string& address);
    void play();
    // A pause by hand: the sleep timer's countdown holds while it lasts.
    void pause();
    void togglePlay();
    void stop();
    void setMute(bool muted);
    void setVolume(int volume);
    void seekTo(int seconds);
    // The speed of what plays now; a book's own speed is set through book().
    void setSpeed(double speed);
    // The program ends: nothing that was under way acts any more.
    void close();

    // A flow that waits for a page before it acts takes a ticket when the listener makes
    // the choice, and acts on the answer only while its ticket is still the newest.
    [[nodiscard]] int takeChoiceTicket() { return ++m_choice; }
    [[nodiscard]] bool isNewestChoice(int ticket) const { return ticket == m_choice; }

signals:
    // A new item started: an episode, a station.
    void sourceChanged();
    void stationStarted(const QString& name);
    void stateChanged(PlaybackState state);
    void positionChanged(double seconds);
    void durationChanged(double seconds);
    void streamTitleChanged(const QString& title);
    // statusText() may read differently.
    void statusChanged();

private:
    // What the sleep timer acts on: the volume, and a pause that is not one by hand.
    class TimerTarget : public SleepTarget {
    public:
        explicit TimerTarget(ListeningSession& session)
            : m_session(session)
        {
        }
        [[nodiscard]] int volume() const override { return m_session.volume(); }
        void setVolume(int volume) override { m_session.setVolume(volume); }
        void pause() override;

    private:
        ListeningSession& m_session;
    };

    void setSource(PlayingSource source);
    // Ends a station's tries: another source is chosen.
    void endStation();
    [[nodiscard]] bool playsBook() const;
    // Play and pause act on the book unless a station is what plays (or played last).
    [[nodiscard]] bool bookHasThePlayButton() const;
    void handleState(PlaybackState state);
    void handleEndedByItself();
    void handleFailed();
    void handlePosition(double seconds);
    void handleReconnect(const std::string& address);

    MediaPlayer& m_player;
    QPointer<MediaPlayer> m_playerAlive;
    BookSequencer m_sequencer;
    StationReconnect m_reconnect;
    TimerTarget m_timerTarget { *this };
    SleepTimer m_sleepTimer;
    std::vector<QMetaObject::Connection> m_playerConnections;
    PlayingSource m_source;
    int m_volume = 100;
    int m_choice = 0;
    bool m_closed = false;
};
