// The page shown while the program starts: the banner, the start sound and a bar
// that fills in a few seconds; when it is full the app centre takes over and the
// splash destroys itself. It also reads the saved episode number.
#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>

struct AppContext;
class QLabel;

class SplashPage : public QWidget {
    Q_OBJECT
public:
    SplashPage(AppContext& context, QWidget* parent);

    [[nodiscard]] QLabel* bar() const { return m_bar; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void readEpisodeIndex();
    void handleTick();

    AppContext& m_context;
    QPixmap m_banner;
    QLabel* m_track = nullptr;
    QLabel* m_bar = nullptr;
    QTimer m_clock;
};
