// The sleep timer ("定时关闭"): after a number of minutes, or at the end of the current episode or
// of a few episodes of a book, the sound fades out and pauses, so that the listener's place is
// kept. It lives apart from the pages: the pages choose and show it, and the playback events reach
// it through its handle operations. It is never stored: a restart starts without it.
#pragma once

#include "playback/WakeClock.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

enum class SleepChoice {
    Off,
    OtherMinutes, // a number of minutes that no menu offers (the end-to-end tests use one)
    Minutes15,
    Minutes30,
    Minutes45,
    Minutes60,
    Minutes90,
    EndOfEpisode,
    Episodes2,
    Episodes3,
    Episodes5
};

struct SleepChoiceInfo {
    SleepChoice choice;
    const char* caption; // UTF-8, as menus show it
    int minutes; // 0 for the episode choices
    int episodes; // 0 for the minute choices
};

// Every choice, in the order the menus offer them.
[[nodiscard]] const std::vector<SleepChoiceInfo>& sleepChoices();
[[nodiscard]] const SleepChoiceInfo& sleepChoiceInfo(SleepChoice choice);

// What the timer acts on at its end: the shared player.
class SleepTarget {
public:
    virtual ~SleepTarget() = default;
    [[nodiscard]] virtual int volume() const = 0;
    virtual void setVolume(int volume) = 0;
    virtual void pause() = 0;
};

class SleepTimer : public QObject {
    Q_OBJECT
public:
    // The sound fades out over this last stretch.
    static constexpr int FadeMs = 10000;
    static constexpr int FadeStepMs = 500;

    SleepTimer(SleepTarget& target, WakeClock& clock, QObject* parent = nullptr);
    ~SleepTimer() override;

    // Sets the timer anew; Off ends it. Counting episodes needs a book: with bookPlaying false an
    // episode choice is refused (false) and the timer stays as it was.
    bool choose(SleepChoice choice, bool bookPlaying);
    void chooseMinutes(int minutes);
    // A number of minutes that the menus offer first, besides the usual choices; 0 for none.
    void setOtherMinutesOffered(int minutes) { m_otherMinutesOffered = minutes; }
    [[nodiscard]] int otherMinutesOffered() const { return m_otherMinutesOffered; }
    [[nodiscard]] SleepChoice choice() const { return m_choice; }
    [[nodiscard]] bool isRunning() const { return m_choice != SleepChoice::Off; }
    [[nodiscard]] bool countsEpisodes() const;
    // Of a minute choice: what is left, held while paused by hand.
    [[nodiscard]] int64_t remainingMs() const;
    // Of an episode choice: the episodes still to end, the current one included.
    [[nodiscard]] int episodesLeft() const { return m_episodesLeft; }
    // "定时关闭 12:34", "定时关闭 播完本集", "定时关闭 还剩2集"; empty while off.
    [[nodiscard]] QString displayText() const;

    // The sound plays (again): a countdown held by a pause goes on.
    void handlePlaying();
    // The listener paused: the countdown holds.
    void handlePausedByHand();
    // An episode of a book started: the episode choices apply.
    void handleBookStarted();
    // A station started: episodes will not end any more, so an episode choice ends.
    void handleStationStarted();
    // Whether what plays last started is a book's episode.
    [[nodiscard]] bool playingBook() const { return m_playingBook; }
    // The episode being played reached its end by itself. True when the timer ran out with it:
    // the book must not move on to the next episode.
    [[nodiscard]] bool handleEpisodeEnded();
    // Where the episode is (seconds), so that the last episode counted fades out at its end.
    void handlePosition(double position, double duration);

signals:
    // The choice or the text shown changed.
    void changed();
    // The timer ran out and the sound was paused.
    void expired();

private:
    void account();
    void scheduleWake();
    void handleWake();
    void fadeTo(int64_t leftMs);
    void endFade();
    void runOut();
    void setChoice(SleepChoice choice);
    void start(SleepChoice choice, int minutes, int episodes);

    SleepTarget& m_target;
    WakeClock& m_clock;
    SleepChoice m_choice = SleepChoice::Off;
    int64_t m_remainingMs = 0;
    int64_t m_lastMs = 0; // when m_remainingMs was last brought up to date
    bool m_held = false; // paused by hand
    bool m_playingBook = false;
    int m_otherMinutesOffered = 0;
    int m_episodesLeft = 0;
    bool m_fading = false;
    int m_volumeBeforeFade = 0;
};
