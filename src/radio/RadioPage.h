// The online radio: a directory of live stations by region and by feature, played
// through the listening session. The page shows what the session reports as it
// happens (a station that dropped being brought back among it) and what the station
// says is on.
#pragma once

#include "radio/FavouriteStations.h"
#include "radio/StationDirectory.h"

#include <QString>
#include <QWidget>

class ClickLabel;
class QFrame;
class QLabel;
class QMenu;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class ListeningSession;
struct AppContext;

// Appended to the name of the list's current row: sixteen blanks and the hint
// (28 bytes in the local code page).
inline constexpr const char* StationHint = "                双击电台播放";

class RadioPage : public QWidget {
    Q_OBJECT
public:
    RadioPage(AppContext& ctx, QWidget* parent = nullptr);

    // Loads a table into the list under the header "<caption>电台列表".
    void loadCategory(const StationTable& table, const QString& caption);
    // Loads the listener's own stations under the header "收藏电台列表", in the order
    // they were added.
    void loadFavouriteStations();

signals:
    // A station has been handed to the player; its name as the list shows it, without the hint.
    void stationStarted(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildDisplay();
    void buildStationList();
    void buildCategoryLabels();
    void buildLinks();

    void fillStationList(const std::vector<StationRow>& stations);
    void showStationMenu(const QPoint& place);
    void keepStation(bool kept);
    [[nodiscard]] QString plainStationName(int row) const;
    void startStation();
    void moveStationHint(int row);
    void showFeatureGroup(bool featureUp);
    void handleClockTick();
    void showPlayerStatus();
    void runDisplayClock();

    AppContext& m_ctx;
    ListeningSession& m_session;
    // The table of the category shown last; every fill reads it.
    StationTable m_currentTable;
    // The row that carries the hint and its name without it.
    int m_hintRow = -1;
    QString m_hintName;
    // radio.ini beside the program; the list shows it after "收藏".
    FavouriteStations m_favourites;
    bool m_showingFavourites = false;
    // The station whose row the menu was opened on.
    FavouriteStation m_menuStation;
    QMenu* m_stationMenu = nullptr;

    QTreeWidget* m_stationList = nullptr;
    QFrame* m_listFrame = nullptr;
    QFrame* m_groupFrame = nullptr;
    QTabWidget* m_regionTabs = nullptr;
    QLabel* m_listHeader = nullptr;
    QLabel* m_featurePicture = nullptr;
    ClickLabel* m_regionSwitch = nullptr;
    ClickLabel* m_featureSwitch = nullptr;
    QLabel* m_startedStation = nullptr;
    QLabel* m_statusText = nullptr;
    QLabel* m_positionText = nullptr;
    QLabel* m_streamTitle = nullptr;
    QLabel* m_sleepText = nullptr;
    QToolButton* m_muteButton = nullptr;
    QToolButton* m_stopButton = nullptr;
    // Only the position moves without news from the player: this clock shows it once a
    // second, and only while the page is shown and the sound plays.
    QTimer* m_clock = nullptr;
};
