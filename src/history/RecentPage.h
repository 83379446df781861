// The "最近收听" page: the books heard, newest first, each with the episode and the
// position reached. A double-click, Enter or "继续播放" resumes the chosen book.
#pragma once

#include "history/ListeningHistory.h"

#include <QWidget>

#include <functional>
#include <vector>

struct AppContext;
class QLabel;
class QPushButton;
class QTreeWidget;

class RecentPage : public QWidget {
    Q_OBJECT
public:
    using ResumeHandler = std::function<void(const HistoryRecord&)>;

    RecentPage(AppContext& context, QWidget* parent);

    // What resuming a book does; the shell opens it on the player page.
    void setResumeHandler(ResumeHandler resume) { m_resume = std::move(resume); }
    // Refills 超级列表框1 from the listening history, newest first.
    void Load();
    // Resumes the book of the list's current row; nothing without one.
    void resumeCurrent();

    [[nodiscard]] QTreeWidget* recentList() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader();
    void buildList();
    void buildFooter();

    AppContext& m_context;
    ResumeHandler m_resume;
    std::vector<HistoryRecord> m_shown;
    QTreeWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_resumeButton = nullptr;
};

// "第N集 标题": the row reached, counted from 1, and its title; the title alone when it
// begins with that number already.
[[nodiscard]] QString episodeText(const HistoryRecord& record);
// "mm:ss" of the position reached; the minutes go on past 59.
[[nodiscard]] QString positionText(double seconds);
