// The page that lists the stored favourites and opens one again: the book page is
// read anew, the play list refilled and the stored episode selected, ready to play.
#pragma once

#include <QWidget>

struct AppContext;
class QPushButton;
class QTabWidget;
class QTreeWidget;

class FavouritesPage : public QWidget {
    Q_OBJECT
public:
    FavouritesPage(AppContext& context, QWidget* parent);

    // Refills 超级列表框1 from the store, newest first.
    void Load();
    // Opens the favourite of the list's current row on the PlayerPage.
    void Open();

    [[nodiscard]] QTabWidget* tabs() const { return m_tabs; }
    [[nodiscard]] QTreeWidget* favouriteList() const { return m_list; }
    [[nodiscard]] QPushButton* playButton() const { return m_play; }

private:
    void buildHeader();
    void buildFavouritesTab(QWidget* tab, int tabBarHeight);
    void buildNoticeTab(QWidget* tab);

    AppContext& m_context;
    QTabWidget* m_tabs = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_play = nullptr;
};
