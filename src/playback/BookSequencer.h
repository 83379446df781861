// The order in which a book's episodes play, apart from any widget; a part of the
// listening session, which hands it only its own book's events. The player page hands it
// the episodes and the listener's intentions (start this episode, step, play or pause,
// the speed and skips of the book); it asks a page loader for the episode's page, cuts
// the media address for the listening line, counts the play and starts the player, and
// goes on to the next episode only when the one that played came to its end by itself.
// The page shows what it reports.
#pragma once

#include "core/Episode.h"
#include "core/SharedState.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class Desktop;
class MediaPlayer;

// Where the sequencer's page requests go. Every answer comes back through the answer
// handler the listening session sets, with the ticket of its request.
class EpisodePageLoader {
public:
    using Answer = std::function<void(int ticket, const std::string& page)>;

    virtual ~EpisodePageLoader() = default;
    virtual void requestEpisodePage(int ticket, const std::string& address) = 0;
    // The play count: its answer is not read.
    virtual void requestPlayCount(const std::string& address) = 0;
    void setAnswerHandler(Answer answer) { m_answer = std::move(answer); }

protected:
    void answer(int ticket, const std::string& page) const
    {
        if (m_answer)
            m_answer(ticket, page);
    }

private:
    Answer m_answer;
};

class BookSequencer : public QObject {
    Q_OBJECT
public:
    // The ticket of an answer that belongs to no episode request (the play count's).
    static constexpr int NoTicket = -1;

    // episodeIndex: EpisodeIndex, the row the book has reached, kept by the session.
    BookSequencer(SharedState& state, int& episodeIndex, MediaPlayer& player, EpisodePageLoader& loader,
        Desktop& desktop, QObject* parent = nullptr);
    ~BookSequencer() override;

    // The book whose episodes these are (title, book page, cover), as it was opened.
    void setBook(BookRecord book) { m_book = std::move(book); }
    [[nodiscard]] const BookRecord& book() const { return m_book; }
    void appendEpisode(Episode episode);
    void clearEpisodes();
    [[nodiscard]] const std::vector<Episode>& episodes() const { return m_episodes; }
    // Column 2 of a row; empty for a row outside the list.
    [[nodiscard]] std::string episodeAddress(int row) const;
    // Column 1 of a row (GBK); empty for a row outside the list.
    [[nodiscard]] std::string episodeName(int row) const;

    // The listener chose a row (double-click, Enter, "播放小说"): EpisodeIndex := row. A
    // row without an address says "获取失败" and changes nothing.
    void startEpisode(int row);
    // As startEpisode, the episode starting `seconds` into it (where the listener stopped).
    void continueEpisode(int row, double seconds);
    // 上一集 / 下一集: EpisodeIndex moves by `step`. A step out of the list (上一集 on the
    // first episode, 下一集 on the last) says "获取失败" and changes nothing: the episode
    // that plays goes on, and so does the book after it.
    void step(int step);
    // The play/pause button: play resumes (or starts the last item again) and makes the
    // book follow on; pause holds it.
    void playOrPause(bool play);
    // Back (negative) or forward within the episode playing, in media seconds.
    void skipBy(int seconds);
    // An answer of the loader: the episode's page, or another page the loader read.
    void episodePageArrived(int ticket, const std::string& page);
    // Something else plays now, or the listener stopped: the page asked for is no longer
    // wanted, the book no longer goes on, and the player returns to its normal speed.
    void endBook();

    // The session hands on the player's events while one of this book's episodes plays.
    void handleEndedByItself();
    void handlePosition(double seconds);

    // The book's speed and skips; they apply to the episode playing and to every
    // episode started after it.
    void setSpeed(double speed);
    [[nodiscard]] double speed() const { return m_speed; }
    void setSkips(int introSeconds, int outroSeconds);
    [[nodiscard]] int introSkip() const { return m_introSkip; }
    [[nodiscard]] int outroSkip() const { return m_outroSkip; }

    // Asked when an episode has come to its end, before the book goes on to the next one:
    // false holds the book at the episode that ended (the sleep timer ran out with it).
    void setEndOfEpisodeGate(std::function<bool()> goesOn) { m_goesOn = std::move(goesOn); }

    // Whether the book goes on when the episode ends by itself; shown by the page's clock.
    [[nodiscard]] bool following() const { return m_following; }
    // The row whose media the player was last given, or -1; its name (GBK) or empty.
    [[nodiscard]] int playingEpisode() const { return m_playingRow; }
    [[nodiscard]] std::string playingEpisodeName() const;
    // How far the episode playing had got when last heard, media seconds.
    [[nodiscard]] double lastPosition() const { return m_lastPosition; }
    // The failure of the last resolution while it stands, else the player's status.
    [[nodiscard]] QString statusText() const;

signals:
    // A step moved EpisodeIndex: select this row (when it is one) and focus the list.
    void episodeChosen(int row);
    // The page of this row has been asked for: the listener's newest choice is this book.
    void episodeRequested(int row);
    // The media of this row is about to be handed to the player.
    void episodeStarting(int row);
    // The page of this row has arrived and is being played (or has failed).
    void episodeResolved(int row);
    void followingChanged(bool following);
    // The book's speed was set (by the page or from the desktop).
    void speedChanged(double speed);
    // statusText() changed without the player's state changing.
    void statusTextChanged();

private:
    // The row of the list, or null outside it.
    [[nodiscard]] const Episode* episodeAt(int row) const;
    // A row chosen by the listener: from its start, or from where they stopped.
    void chooseEpisode(int row, std::optional<double> startSeconds);
    void requestEpisode(int row, std::optional<double> startSeconds);
    // The page asked for last is no longer wanted.
    void forgetRequest();
    void resolve(int row, const std::string& page);
    void fail(const QString& text);
    void setFollowing(bool following);
    void goOn();
    [[nodiscard]] bool gateHolds();

    SharedState& m_state;
    int& m_episodeIndex;
    MediaPlayer& m_player;
    EpisodePageLoader& m_loader;
    Desktop& m_desktop;
    BookRecord m_book;
    std::vector<Episode> m_episodes;
    // Only the answer to the latest request may play.
    int m_ticket = 0;
    int m_requestedRow = -1;
    std::optional<double> m_requestedStart;
    int m_playingRow = -1;
    double m_lastPosition = 0;
    bool m_following = false;
    QString m_failure;
    double m_speed = 1.0;
    int m_introSkip = 0;
    int m_outroSkip = 0;
    std::function<bool()> m_goesOn;
};
