// Start-up in-process against the site stand-in: the main window's creation steps
// and the first novel list.
#include "DemoSite.h"
#include "catalogue/CataloguePage.h"
#include "core/Gbk.h"
#include "core/ProgramPaths.h"
#include "shell/Application.h"
#include "shell/MainWindow.h"
#include "support/ProgramFolder.h"
#include "support/RecordingDesktop.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_site.start());
        ASSERT_TRUE(m_dir.isValid());
        setProgramDir(m_dir.path().toStdString());
        writeSitesIni(QDir(m_dir.path()), m_site);
    }

    void storeLine(const char* value) { storeListeningLine(QDir(m_dir.path()), value); }

    DemoSite m_site;
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(Startup, MainWindowShowsTitleClockButtonsAndTheFilledNovelList)
{
    storeLine("t5");
    Application app({ .nullAudio = true });
    ASSERT_TRUE(app.start());
    MainWindow* window = app.mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("松涛有声2.5免费版"));
    EXPECT_EQ(window->size(), QSize(749, 476));
    // The window is cut to its background picture: the white corners are outside it.
    EXPECT_FALSE(window->mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(window->mask().contains(QPoint(748, 475)));
    EXPECT_TRUE(window->mask().contains(QPoint(374, 238)));

    auto* clock = window->findChild<QLabel*>(QStringLiteral("透明标签1"));
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9]|1[0-9]|2[0-3]):([0-9]|[1-5][0-9])$"))
                    .match(clock->text())
                    .hasMatch())
        << clock->text().toStdString();
    for (int i = 1; i <= 5; ++i) {
        auto* button = window->findChild<QPushButton*>(QStringLiteral("图形按钮%1").arg(i));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible()) << i;
    }

    // With "t5" stored no dialog was asked and the line is netcom.
    EXPECT_EQ(app.state().listeningLine, ListeningLine::Netcom);

    // Start-up ends on the splash; the catalogue is loaded hidden with its first list filled.
    QWidget* splash = app.pageHost().page(PageId::Splash);
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    CataloguePage* catalogue = app.cataloguePage();
    EXPECT_FALSE(catalogue->isVisible());
    QTreeWidget* novels = catalogue->novelList();
    const std::vector<int> ids = DemoSite::listedIds(135, 1);
    // The list is asked for during start-up and filled when its answer comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return novels->topLevelItemCount() > 0; }, 20000));
    ASSERT_EQ(novels->topLevelItemCount(), static_cast<int>(ids.size()));
    const DemoSite::Book first = DemoSite::book(ids.front());
    EXPECT_EQ(novels->topLevelItem(0)->text(0).toStdString(), first.title);
    EXPECT_EQ(novels->topLevelItem(0)->text(4).toStdString(),
        m_site.base() + "/yousheng/" + std::to_string(first.id) + "/play_" + std::to_string(first.id) + "_0.htm");
    EXPECT_EQ(app.state().CategoryAddress, m_site.base() + "/yousheng/lei_135_");

    // The news strip shows its frame once the maker's page has loaded.
    auto* news = window->findChild<QWidget*>(QStringLiteral("外形框1"));
    ASSERT_NE(news, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(news->isVisible(), 10000);
    bool newsRequested = false;
    for (const auto& request : m_site.requests())
        newsRequested |= request.target == "/maker/new.htm";
    EXPECT_TRUE(newsRequested);
}

TEST_F(Startup, ASecondCopyInTheSameFolderDoesNotStart)
{
    storeLine("t190");
    Application first({ .nullAudio = true });
    ASSERT_TRUE(first.start());
    EXPECT_EQ(first.state().listeningLine, ListeningLine::Telecom);
    Application second({ .nullAudio = true });
    EXPECT_FALSE(second.start());
    EXPECT_EQ(second.mainWindow(), nullptr);
}

TEST_F(Startup, ASecondCopyShowsTheFirstCopysHiddenWindowAndEndsWithStatusZero)
{
    storeLine("t5");
    Application first({ .nullAudio = true });
    ASSERT_TRUE(first.start());
    first.mainWindow()->hide();
    ASSERT_FALSE(first.mainWindow()->isVisible());
    RecordingDesktop desktop;
    Application second({ .nullAudio = true, .desktop = &desktop });
    EXPECT_FALSE(second.start());
    EXPECT_EQ(second.endStatus(), 0);
    EXPECT_TRUE(desktop.messages.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(first.mainWindow()->isVisible(), 10000);
}

TEST_F(Startup, ALockThatCannotBeTakenSaysWhereAndWhyAndEndsWithAFailure)
{
    // A path through a plain file: no user, root included, can make a folder there.
    const QDir folder(m_dir.path());
    writeFile(folder.filePath(QStringLiteral("blocker")), "x");
    const std::string blocked = folder.filePath(QStringLiteral("blocker/songtao")).toStdString();
    const QString why = QString::fromLocal8Bit(std::strerror(ENOTDIR));
    struct Case {
        std::string programFolder;
        std::string userFolder;
        QStringList named;
    };
    const std::vector<Case> cases = {
        // The program's own folder holds the user's files and cannot.
        { blocked, blocked, { QString::fromStdString(blocked), why } },
        // Moved out of a program folder that could not be written, and the data folder fails too.
        { m_dir.path().toStdString(), blocked, { m_dir.path(), QString::fromStdString(blocked), why } },
    };
    for (const Case& c : cases) {
        setProgramDir(c.programFolder);
        setUserFilesDir(c.userFolder);
        const QStringList before = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        RecordingDesktop desktop;
        Application app({ .nullAudio = true, .desktop = &desktop });
        EXPECT_FALSE(app.start()) << c.userFolder;
        EXPECT_EQ(app.endStatus(), 1);
        EXPECT_EQ(app.mainWindow(), nullptr);
        ASSERT_EQ(desktop.messages.size(), 1);
        for (const QString& text : c.named)
            EXPECT_TRUE(desktop.messages.front().contains(text)) << desktop.messages.front().toStdString();
        EXPECT_EQ(folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
}
