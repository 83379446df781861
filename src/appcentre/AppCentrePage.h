// The home page: a grid of picture buttons leading to the other pages, to the search
// page with a kind already chosen, and to two pages of the maker's site. When it is
// created it reports the run's visit to the maker's site through its hidden browser box.
#pragma once

#include <QPixmap>
#include <QWidget>

struct AppContext;
class BrowserBox;
class QPushButton;
class QTextBrowser;

class AppCentrePage : public QWidget {
    Q_OBJECT
public:
    // mainWindow: the page becomes its child as the last step of its creation.
    AppCentrePage(AppContext& context, QWidget* mainWindow);
    ~AppCentrePage() override;

    [[nodiscard]] QPushButton* button(const QString& name) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void switchOffThemedStyle();
    void startVisitReport();
    void buildButtons();
    QPushButton* addPictureButton(int number, const QPoint& place);
    void openMakerPage(const char* path);

    AppContext& m_context;
    QPixmap m_sidePanel;
    BrowserBox* m_visitBox = nullptr;
    QTextBrowser* m_visitView = nullptr;
};

// Resources of the appcentre library, for programs that link it statically.
void initAppCentreResources();
