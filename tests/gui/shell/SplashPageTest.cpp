// The splash: its bar, the hand-over to the app centre, the saved episode number and
// the start sound.
#include "shell/SplashPage.h"

#include "HostFixture.h"
#include "core/ProgramPaths.h"

#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace {

using enum PageId;

// Records every width the bar takes.
class WidthLog : public QObject {
public:
    // Qt drops the filter when either object is destroyed, so the log may outlive the bar it
    // watches.
    explicit WidthLog(QWidget* watched) { watched->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends the resize event after the new geometry is set, so width() already gives the
        // new value. Returning false lets the bar handle the event as usual.
        if (event->type() == QEvent::Resize)
            widths.push_back(static_cast<QWidget*>(watched)->width());
        return false;
    }
    std::vector<int> widths;
};

// Runs the real splash page against a temporary program folder and a blank app centre that takes a
// reading of the bar. Inside the class the plain name Splash means the fixture itself, so the page
// is written PageId::Splash.
class Splash : public HostFixture {
protected:
    Splash()
    {
        // Has to come before any splash is built, because building the page is what reads up.ini.
        setProgramDir(m_dir.path().toStdString());
        pageMakers[PageId::Splash] = [this](QWidget* parent) { return new SplashPage(context, parent); };
        // The app centre notes how far the bar had come when it was built.
        pageMakers[AppCentre] = [this](QWidget* parent) {
            ++appCentresBuilt;
            // If the splash were already gone, the cast would give null and the width would stay
            // at -1, so a hand-over that came too late fails the check for 480.
            if (auto* splash = qobject_cast<SplashPage*>(host.page(PageId::Splash)))
                barWhenAppCentreBuilt = splash->bar()->width();
            return new QWidget(parent);
        };
    }

    void writeUpIni(const std::string& content)
    {
        // Binary mode keeps "\r\n" as written on every platform. The temporary stream closes at
        // the end of the statement, so the file is complete before a page reads it.
        std::ofstream(m_dir.filePath("up.ini").toStdString(), std::ios::binary) << content;
    }

    SplashPage* loadSplash() { return qobject_cast<SplashPage*>(host.loadPage(PageId::Splash)); }

    QTemporaryDir m_dir;
    int appCentresBuilt = 0;
    int barWhenAppCentreBuilt = -1;
};

} // namespace

TEST_F(Splash, TextsTrackAndEmptyBarAtTheDesignedPlaces)
{
    window.show();
    SplashPage* splash = loadSplash();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->parentWidget(), &window);
    EXPECT_EQ(splash->geometry(), QRect(33, 50, 679, 388));
    const auto text = [&](const char* name) { return splash->findChild<QLabel*>(QString::fromUtf8(name))->text(); };
    EXPECT_EQ(text("透明标签1"), QStringLiteral("windows 松涛有声 [version 2.5]"));
    EXPECT_EQ(text("透明标签3"), QStringLiteral("松涛有声 没有你不行 loading..."));
    EXPECT_EQ(splash->findChild<QLabel*>(QStringLiteral("标签1"))->geometry(), QRect(96, 320, 480, 4));
    // The empty bar shares the track's origin and height and differs only in its width, 0 against
    // 480.
    EXPECT_EQ(splash->bar()->geometry(), QRect(96, 320, 0, 4));
    EXPECT_EQ(desktop.sounds, std::vector<Desktop::Sound> { Desktop::Sound::Start });
}

TEST_F(Splash, TheBarGrowsByFourUpTo480AndOnlyThenTheAppCentreIsLoaded)
{
    window.show();
    // The QPointer turns null when the page is destroyed, which is how the test learns that the
    // splash has finished.
    QPointer<SplashPage> splash = loadSplash();
    WidthLog log(splash->bar());
    QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 20000);

    // 480 / 4 = 120 steps: widths[0] is 4 and widths[119] is 480, with no width repeated or
    // skipped.
    ASSERT_EQ(log.widths.size(), 120u);
    for (size_t i = 0; i < log.widths.size(); ++i)
        ASSERT_EQ(log.widths[i], 4 * static_cast<int>(i + 1)) << i;
    EXPECT_EQ(appCentresBuilt, 1);
    EXPECT_EQ(barWhenAppCentreBuilt, 480);
    EXPECT_EQ(visiblePages(), std::set<PageId> { AppCentre });
    EXPECT_FALSE(host.isLoaded(PageId::Splash));
}

TEST_F(Splash, APageSwitchDuringTheSplashLeavesItUpAndTheHandOverStillHappens)
{
    window.show();
    QPointer<SplashPage> splash = loadSplash();
    // This hotkey brings up Radio while the bar is still growing.
    window.hotkeyArrived(33004);
    EXPECT_EQ(visiblePages(), (std::set<PageId> { PageId::Splash, Radio }));
    QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 20000);
    EXPECT_EQ(appCentresBuilt, 1);
    EXPECT_EQ(barWhenAppCentreBuilt, 480);
    EXPECT_TRUE(host.page(AppCentre)->isVisibleTo(&window));
}

TEST_F(Splash, TheSavedEpisodeNumberIsReadAsAnInteger)
{
    struct Case {
        const char* content; // nullptr: no up.ini
        int episodeIndex;
    };
    // Leading blanks and a sign are accepted and reading stops at the first character that is not
    // a digit, so "  12abc" gives 12. No digits, an empty file and no file all give 0.
    const Case cases[] = { { "7", 7 }, { "7\r\n", 7 }, { "  12abc", 12 }, { "-3", -3 }, { "+5", 5 }, { "abc", 0 },
        { "", 0 }, { nullptr, 0 } };
    for (const Case& c : cases) {
        // Removes the last case's file; otherwise the nullptr case would find the empty one
        // written just before it.
        QFile::remove(m_dir.filePath("up.ini"));
        if (c.content)
            writeUpIni(c.content);
        // No case expects 99, so a result of 0 shows that the page stored it and did not just
        // leave the field alone.
        rig.session.EpisodeIndex = 99;
        SplashPage page(context, &window);
        EXPECT_EQ(rig.session.EpisodeIndex, c.episodeIndex) << (c.content ? c.content : "(none)");
    }
}

TEST_F(Splash, ACloseRequestEndsTheProgram)
{
    window.show();
    SplashPage* splash = loadSplash();
    splash->close();
    EXPECT_EQ(quits, 1);
}
