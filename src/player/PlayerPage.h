// The page on which a book's episodes are played. The catalogue and favourites flows
// fill its play list; the page hands the listener's choices to the listening session
// and its book sequencer, which loads episode pages and drives the media player, and
// shows what they report. A one-second clock
// refreshes the position while an episode is followed.
#pragma once

#include "core/PlayerOperations.h"
#include "playback/BookSequencer.h"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QMenu;
class QSlider;
class QTimer;
class QToolButton;
class QTreeWidget;
class ListeningSession;
struct AppContext;

class PlayerPage : public QWidget, public PlayerOperations {
    Q_OBJECT
public:
    PlayerPage(AppContext& ctx, QWidget* parent = nullptr);
    ~PlayerPage() override;

    // 超级列表框1: columns "集数", "标题" and the hidden "更新" that holds the
    // episode page's address.
    [[nodiscard]] QTreeWidget* playList() const { return m_playList; }
    // 透明标签2, the book's introduction.
    [[nodiscard]] QLabel* introLabel() const { return m_intro; }
    // 透明标签1, the book's title followed by "介绍:".
    [[nodiscard]] QLabel* headingLabel() const { return m_heading; }
    // 图片框1: image bytes as the cover request returned them; nothing shown for bytes
    // that are no picture.
    void setCoverBytes(const std::string& bytes);
    // The operations the book flows use.
    void showBookTitle(const std::string& titleGbk) override;
    void showCover(const std::string& imageBytes) override { setCoverBytes(imageBytes); }
    void showBook(const std::optional<std::string>& introductionGbk, const std::vector<Episode>& episodes) override;
    // 滑块条2 set from elsewhere (the desktop's media controls), and the player with it.
    void showVolume(int volume);

    // A row of the play list from GBK bytes; the address is kept as the bytes given.
    void appendEpisode(int number, const std::string& nameGbk, const std::string& addressGbk);
    void clearEpisodes() override;
    // Column 2 of a row as GBK bytes; empty for a row outside the list.
    [[nodiscard]] std::string episodeAddress(int row) const;
    // Column 1 of a row as GBK bytes; empty for a row outside the list.
    [[nodiscard]] std::string episodeName(int row) const;
    // The selected row, or -1.
    [[nodiscard]] int currentRow() const;
    // Selects a row and gives the list the input focus; a row outside the list
    // selects nothing and leaves the current row as it was.
    void selectEpisode(int row) override;

    // Starting the chosen episode: from a double-click, the Enter key and "播放小说".
    void startChosenEpisode();
    void stepEpisode(int step);
    [[nodiscard]] BookSequencer& sequencer() { return m_sequencer; }

    // The play list of CurrentBook is filled: the book's speed and skips apply, and when
    // the listening history knows the book its episode reached is selected and offered
    // to continue ("上次听到 第N集 mm:ss", "继续播放"). A flow that chose its own row
    // (a favourite's episode) keeps it, and the offer stands only for that row.
    void bookOpened(std::optional<int> chosenRow = std::nullopt) override;
    // "继续播放": the episode reached, from where the listener stopped.
    void continueWhereStopped() override;
    [[nodiscard]] bool offersToContinue() const override;
    // The offer's text ("上次听到 第N集 mm:ss") while it stands.
    [[nodiscard]] QString resumeOfferText() const;
    // Whether the one-second clock follows the position (it stops once the last episode ended).
    [[nodiscard]] bool followsPosition() const;
    // Keeps the book's place, speed and skips in the listening history and saves it.
    void rememberListening();
    void chooseSpeed(double speed);
    void setSkips(int introSeconds, int outroSeconds);

signals:
    // The book's cover, as the bytes shown in 图片框1.
    void coverChanged(const QByteArray& bytes);
    // The listener moved 滑块条2, 0 .. 100.
    void volumeChosen(int volume);
    // The listener moved 滑块条1: the player seeks to these seconds.
    void positionChosen(int seconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void buildListeningControls();
    void askSkipSeconds(const QString& title, int current, bool intro);
    void showSpeed();
    void hideResumeOffer();
    [[nodiscard]] bool handleSkipKey(int key);
    void setTimerRunning(bool running);
    void refreshDisplay();
    void handlePlayPauseClicked();
    void handleMuteClicked();
    void handleListMenuRequested(const QPoint& position);
    void handleFavouriteChosen();

    AppContext& m_ctx;
    ListeningSession& m_session;
    // The session's book: its episodes, their order, speed and skips.
    BookSequencer& m_sequencer;
    QTreeWidget* m_playList = nullptr;
    QSlider* m_positionSlider = nullptr;
    QSlider* m_volumeSlider = nullptr;
    QToolButton* m_playButton = nullptr;
    QToolButton* m_muteButton = nullptr;
    QToolButton* m_previousButton = nullptr;
    QToolButton* m_nextButton = nullptr;
    QTimer* m_poll = nullptr;
    QLabel* m_positionText = nullptr;
    QLabel* m_durationText = nullptr;
    QLabel* m_episodeTitle = nullptr;
    QLabel* m_statusText = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_intro = nullptr;
    QLabel* m_cover = nullptr;
    QLabel* m_sleepText = nullptr;
    QMenu* m_menu = nullptr;
    QMenu* m_speedMenu = nullptr;
    QToolButton* m_speedButton = nullptr;
    QToolButton* m_backButton = nullptr;
    QToolButton* m_forwardButton = nullptr;
    QLabel* m_resumeText = nullptr;
    QToolButton* m_resumeButton = nullptr;
    // The place the listening history holds for it, while the offer stands.
    int m_resumeRow = -1;
    double m_resumePosition = 0;
    int m_ticksSinceSave = 0;
    // Set while the poll writes the position slider, so that only the user's moves seek.
    bool m_writingPosition = false;
};
