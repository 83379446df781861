// The DownloadPage driven like a user would, with the real fetch task and the local
// stand-in of the download site.
#include "batchdownload/DownloadPage.h"

#include "DemoSite.h"
#include "core/AppContext.h"
#include "core/Gbk.h"
#include "core/Navigation.h"
#include "core/ProgramPaths.h"
#include "core/SharedState.h"
#include "fetch/FetchTask.h"
#include "fetch/LoadingPage.h"
#include "history/ListeningHistory.h"
#include "playback/MediaPlayer.h"
#include "support/FetchRequests.h"
#include "support/QuietNavigation.h"
#include "support/RecordingDesktop.h"
#include "support/SessionRig.h"
#include "support/WaitFor.h"
#include "transfer/FetchFacility.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace fs = std::filesystem;

namespace {

// How long a wait may take before the test gives up.
constexpr int WaitBoundMs = 60000;

// Compared with the page's message as a whole, so a change of wording there has to be made here
// too.
const QString refusedWhileRunning = QStringLiteral("已有一个下载任务正在进行，请等它完成后再下载。");

// The shell's part: the loading page is a real one, the download page is shown and hidden by itself.
class FakeNavigation : public QuietNavigation {
public:
    // Made on first use as a child of host, which therefore owns it. It starts hidden, so asking
    // for the operations does not bring the page up.
    LoadingOperations* loadingPage() override
    {
        if (!loading) {
            loading = new LoadingPage(&host);
            loading->hide();
        }
        return loading;
    }
    // True for the loading page alone, and not before something has asked for it.
    [[nodiscard]] bool isLoaded(PageId page) const override { return page == PageId::Loading && loading; }
    // The download page is the only page here besides the loading page.
    void coverWithLoading(PageId) override
    {
        // Makes sure the page exists before the pointer is used on the next line.
        loadingPage();
        loading->show();
        if (download)
            download->hide();
    }
    // Undoes coverWithLoading. The tests rely on the pair: a hidden download page means a request
    // is under way, a shown one that its answer has been dealt with.
    void leaveLoading(PageId) override
    {
        if (loading)
            loading->hide();
        if (download)
            download->show();
    }

    // Parent of both pages. It must outlive the fixture's unique_ptr to the download page, or the
    // page would be deleted twice.
    QWidget host;
    QWidget* download = nullptr;
    LoadingPage* loading = nullptr;
};

// Keeps every address the page hands over, web or not.
class HandOverDesktop : public RecordingDesktop {
public:
    void openInBrowser(const std::string& address) override
    {
        // Noted before the base class sees it, so the list does not depend on what the base class
        // does with an address that is not a web address.
        handed.push_back(address);
        RecordingDesktop::openInBrowser(address);
    }
    std::vector<std::string> handed;
};

// The download page never plays anything.
class SilentPlayer : public MediaPlayer {
public:
    // The session needs a player to be built with, so the commands do nothing and the queries give
    // fixed zero, false or empty values.
    void setURL(const std::string&) override { }
    void play() override { }
    void pause() override { }
    void stop() override { }
    [[nodiscard]] int PlayState() const override { return 0; }
    [[nodiscard]] bool mute() const override { return false; }
    void setMute(bool) override { }
    void setVolume(int) override { }
    void setCurrentPosition(int) override { }
    [[nodiscard]] double currentPosition() const override { return 0; }
    [[nodiscard]] QString currentPositionString() const override { return {}; }
    [[nodiscard]] QString durationString() const override { return {}; }
    [[nodiscard]] QString durationInfo() const override { return {}; }
    [[nodiscard]] QString status() const override { return {}; }
};

size_t appendBytes(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    // libcurl takes any other number than the one it handed over as a write error and breaks the
    // transfer off.
    return size * count;
}

// The file as the stand-in serves it, fetched apart from the program.
std::string servedBytes(const std::string& address)
{
    // A transfer that fails leaves the body empty or short without a word, so a caller should
    // check the size. The request also lands in the site's log, which is why tests call this
    // before they clear the log or after they have read it.
    std::string body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendBytes);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return body;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, not an error.
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

std::string fixture(const std::string& name) { return readFile(fs::path(SONGTAO_FIXTURES) / "batchdownload" / name); }

// %XX undone, as a server reads a request line.
std::string percentDecoded(const std::string& text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a percent sign with two hex digits behind it is undone: "%B9%ED" becomes two bytes,
        // while the sign at the end of "100%" stays as it is.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// GBK bytes and blanks as %XX, the way a client must ask for them.
std::string escaped(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The byte 0xB9 becomes "%B9": 0xB9 >> 4 is 11, the digit B, and 0xB9 & 15 is 9. Other
        // ASCII passes through, the percent sign included, so text that is already escaped is not
        // escaped twice.
        if (byte >= 0x80 || byte == ' ')
            text += { '%', digits[byte >> 4], digits[byte & 15] };
        else
            text += c;
    }
    return text;
}

// What may stand on a request line or reach a browser as it is.
bool isPlainAscii(const std::string& text)
{
    // Blanks, control characters, 0x7F and bytes from 0x80 up fail, whether char is signed or not.
    // An empty text passes.
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

class DownloadPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The down folder is expected below this directory, so it is set before the page exists.
        setProgramDir(m_dir.path().toStdString());
        ASSERT_TRUE(m_site.start());
        // The address comes from the running site, so it can be read only after start() has
        // succeeded.
        m_state.sites.DownloadSite = m_site.downloadSite();
        m_page = std::make_unique<DownloadPage>(m_ctx, &m_navigation.host);
        m_navigation.download = m_page.get();
        // Room for the whole page: it is 678 by 388 and moved to 34, 50, so it ends at 712, 438.
        m_navigation.host.resize(760, 480);
        m_navigation.host.show();
        m_page->move(34, 50);
        m_page->show();
        m_list = m_page->findChild<QTreeWidget*>(QStringLiteral("超级列表框1"));
        ASSERT_NE(m_list, nullptr);
        m_menu = m_page->findChild<QMenu*>(QStringLiteral("下载列表"));
        ASSERT_NE(m_menu, nullptr);
        // The counter is what tests wait on. It also goes up for downloads that fail, so a test
        // has to look at the row and the messages to learn the outcome.
        QObject::connect(m_page.get(), &DownloadPage::downloadEnded, [this] { ++m_downloadsEnded; });
        // Every write of a speed cell closes one state of a row.
        QObject::connect(m_list, &QTreeWidget::itemChanged, [this](QTreeWidgetItem* item, int column) {
            if (column == 4)
                m_rowHistory[m_list->indexOfTopLevelItem(item)].push_back(item->text(3) + "|" + item->text(4));
        });
    }

    void TearDown() override
    {
        // The page goes before the site it talks to, and while the context it was given still
        // exists.
        m_page.reset();
        m_site.stop();
    }

    // The controls are looked up by object name; a name that is not there gives null.
    QLabel* label(const char* name) const { return m_page->findChild<QLabel*>(QString::fromUtf8(name)); }
    QPushButton* button(const char* name) const { return m_page->findChild<QPushButton*>(QString::fromUtf8(name)); }
    // The row must exist: topLevelItem gives null for one out of range.
    QString cell(int row, int column) const { return m_list->topLevelItem(row)->text(column); }

    // Clicks and waits for the list page to be shown again.
    void clickAndWaitForList(const char* name)
    {
        QTest::mouseClick(button(name), Qt::LeftButton);
        // Checked without waiting, since the page is covered during the click itself. Were the
        // button dead, the page would still be showing and the wait below would end at once,
        // looking like a finished load.
        ASSERT_TRUE(m_page->isHidden()) << name << " did not request a page";
        ASSERT_TRUE(waitFor([this] { return !m_page->isHidden(); }, WaitBoundMs)) << name;
    }

    // What must stay as it is when a button does nothing.
    struct Quiet {
        size_t requests;
        size_t sounds;
        std::string fetchAddress;
        int currentPage;
    };
    Quiet quiet() const
    {
        // Reads the four values before the click. A caller passes quiet() as the argument of
        // expectNothingDone, so the snapshot is taken right before that call.
        return { m_site.requests().size(), m_desktop.sounds.size(), requestedAddress(m_fetchTask),
            m_state.CurrentPage };
    }
    void expectNothingDone(const char* name, const Quiet& before)
    {
        QTest::mouseClick(button(name), Qt::LeftButton);
        // Lets work queued by the click run, so that a request started late is not missed by the
        // comparisons.
        QCoreApplication::processEvents();
        EXPECT_FALSE(m_page->isHidden()) << name;
        EXPECT_EQ(m_desktop.sounds.size(), before.sounds) << name;
        EXPECT_EQ(requestedAddress(m_fetchTask), before.fetchAddress) << name;
        EXPECT_EQ(m_state.CurrentPage, before.currentPage) << name;
        EXPECT_EQ(m_site.requests().size(), before.requests) << name;
    }

    void rightClickRow(int row)
    {
        // The rectangle is in viewport coordinates, so the click has to go to the viewport and not
        // to the list around it.
        const QRect place = m_list->visualItemRect(m_list->topLevelItem(row));
        QTest::mouseClick(m_list->viewport(), Qt::RightButton, {}, place.center());
    }

    QAction* menuItem(const char* text) const
    {
        for (QAction* action : m_menu->actions()) {
            // The caption is the key, so a changed caption gives null here and the test that
            // triggers it would crash.
            if (action->text() == QString::fromUtf8(text))
                return action;
        }
        return nullptr;
    }

    // Right-click on the row, "下载小说", the dialog answered with `saveAs` (empty: cancelled).
    void orderDownload(int row, const QString& saveAs)
    {
        // The click selects the row as a user would, and the menu's appearance proves that a
        // download is on offer there.
        rightClickRow(row);
        ASSERT_TRUE(m_menu->isVisible()) << "no menu on row " << row;
        // Must be set before the action runs, because the save dialog asks for its answer during
        // the trigger.
        m_desktop.saveAnswer = saveAs;
        // The menu is closed and its action triggered directly, so no open popup stands in the way
        // of the following clicks.
        m_menu->hide();
        menuItem("下载小说")->trigger();
    }

    std::vector<DemoSite::LoggedRequest> requestsUnder(const std::string& prefix) const
    {
        std::vector<DemoSite::LoggedRequest> found;
        for (const auto& request : m_site.requests()) {
            // rfind with position 0 tries the start alone, so this is true for targets beginning
            // with the prefix.
            if (request.target.rfind(prefix, 0) == 0)
                found.push_back(request);
        }
        return found;
    }

    QString downPath(const char* name) const { return m_dir.path() + "/down/" + QString::fromUtf8(name); }

    QTemporaryDir m_dir;
    DemoSite m_site;
    SharedState m_state;
    FakeNavigation m_navigation;
    HandOverDesktop m_desktop;
    FetchFacility m_facility;
    FetchTask m_fetchTask { m_navigation, m_desktop, m_facility };
    SilentPlayer m_player;
    SessionRig m_rig { m_player, m_state, m_desktop };
    ListeningHistory m_history { "" };
    // Built from the members above it, and used by the page below. Members are made from top to
    // bottom, so this order has to be kept.
    AppContext m_ctx { m_state, m_navigation, m_desktop, m_fetchTask, m_rig.session, m_history };
    std::unique_ptr<DownloadPage> m_page;
    QTreeWidget* m_list = nullptr;
    QMenu* m_menu = nullptr;
    int m_downloadsEnded = 0;
    // Key is the row index, not the package: after a new listing the same key stands for another
    // package, so tests clear the map at that point.
    std::map<int, QStringList> m_rowHistory;
};

TEST_F(DownloadPageTest, FreshPageShowsTheDesignTextsAndColumns)
{
    EXPECT_EQ(m_page->size(), QSize(678, 388));
    EXPECT_EQ(m_page->windowTitle(), QStringLiteral("批量下载工具"));
    EXPECT_EQ(label("标签1")->text(), QStringLiteral("松涛有声打包下载列表"));
    EXPECT_EQ(label("标签2")->text(), QStringLiteral("1"));
    EXPECT_EQ(label("标签3")->text(), QStringLiteral("0"));
    EXPECT_EQ(label("透明标签2")->text(), QStringLiteral("第   页"));
    EXPECT_EQ(label("透明标签1")->text(), QStringLiteral("共    页"));
    EXPECT_EQ(m_list->geometry(), QRect(75, 5, 600, 351));
    EXPECT_EQ(m_list->topLevelItemCount(), 0);

    const struct {
        const char* header;
        // The last two columns have width 0: they hold data without showing it, the package page's
        // address among it. The other six add up to 555 and fit into the list's 600.
        int width;
    } columns[] = { { "状", 25 }, { "文件名称", 160 }, { "集数", 100 }, { "进度", 150 }, { "速度", 50 },
        { "剩余时间", 70 }, { "时间", 0 }, { "连接", 0 } };
    ASSERT_EQ(m_list->columnCount(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(m_list->headerItem()->text(i), QString::fromUtf8(columns[i].header));
        EXPECT_EQ(m_list->header()->sectionSize(i), columns[i].width) << i;
    }

    const struct {
        const char* name;
        const char* caption;
        QRect place;
    } pagingButtons[] = { { "按钮12", "首页", QRect(304, 362, 56, 20) }, { "按钮13", "上页", QRect(372, 362, 56, 20) },
        { "按钮14", "下页", QRect(441, 362, 56, 20) }, { "按钮15", "尾页", QRect(508, 362, 56, 20) } };
    for (const auto& b : pagingButtons) {
        ASSERT_NE(button(b.name), nullptr) << b.name;
        EXPECT_EQ(button(b.name)->text(), QString::fromUtf8(b.caption));
        // The four share one line and size, so a moved button shows up here even when its caption
        // is right.
        EXPECT_EQ(button(b.name)->geometry(), b.place);
    }
}

TEST_F(DownloadPageTest, EachCategoryButtonRequestsItsFirstListPage)
{
    const struct {
        const char* name;
        const char* caption;
        // Part of the address asked for. The numbers do not follow the buttons' order, 56 is
        // followed by 61, so they cannot be counted up from the first one.
        int number;
    } categories[] = { { "按钮1", "百家讲坛", 50 }, { "按钮2", "网络玄幻", 51 }, { "按钮3", "恐怖悬疑", 52 },
        { "按钮4", "都市言情", 53 }, { "按钮5", "传统武侠", 54 }, { "按钮6", "相声小品", 55 },
        { "按钮7", "刑侦反腐", 56 }, { "按钮8", "有声文学", 61 }, { "按钮9", "职场商战", 60 },
        { "按钮10", "历史军事", 59 }, { "按钮11", "评书下载", 49 } };
    // Below any valid position, so the first button passes the column check.
    int previousTop = -1;
    for (const auto& c : categories) {
        QPushButton* b = button(c.name);
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(b->text(), QString::fromUtf8(c.caption));
        EXPECT_GT(b->y(), previousTop) << "the buttons stand in a column, 按钮1 at the top";
        EXPECT_LT(b->x() + b->width(), 75) << "left of the list";
        previousTop = b->y();

        m_state.CurrentPage = 7; // moved by the catalogue page
        const size_t sounds = m_desktop.clickSounds();
        QTest::mouseClick(b, Qt::LeftButton);
        // The first button asks for /fenlei/50_1.html. The 1 proves that the 7 set above was put
        // back before the address was made.
        EXPECT_EQ(
            requestedAddress(m_fetchTask), m_site.downloadSite() + "/fenlei/" + std::to_string(c.number) + "_1.html");
        EXPECT_EQ(requestedTask(m_fetchTask), PageTask::PackageList);
        EXPECT_EQ(m_state.CurrentPage, 1);
        EXPECT_EQ(m_desktop.clickSounds(), static_cast<int>(sounds) + 1);
        EXPECT_TRUE(m_page->isHidden());
        // The loading page does not exist until a request first covers the download page.
        ASSERT_NE(m_navigation.loading, nullptr);
        EXPECT_FALSE(m_navigation.loading->isHidden());

        ASSERT_TRUE(waitFor([this] { return !m_page->isHidden(); }, WaitBoundMs)) << c.name;
        EXPECT_TRUE(m_navigation.loading->isHidden());
        EXPECT_EQ(m_navigation.loading->logLabel()->text(), QStringLiteral("读取信息中..."));
        // The total comes from the generator the site itself uses, so it has to differ with the
        // category as it does there.
        EXPECT_EQ(label("标签1")->text(), QStringLiteral("共%1部").arg(DemoSite::packageTotal(c.number)));
        EXPECT_EQ(label("标签3")->text(), QStringLiteral("25"));
        EXPECT_EQ(label("标签2")->text(), QStringLiteral("1"));
        EXPECT_EQ(m_list->topLevelItemCount(), 30) << c.name;
    }
}

TEST_F(DownloadPageTest, ListedRowsHoldThePackagesOfThePage)
{
    clickAndWaitForList("按钮2");
    // The same data the site builds its answer from: category 51, list page 1.
    const auto packages = DemoSite::packages(51, 1);
    ASSERT_EQ(m_list->topLevelItemCount(), static_cast<int>(packages.size()));
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        const auto& p = packages[static_cast<size_t>(row)];
        // Entry 5 of the page has no 播音: its title is empty, its row is still there.
        const QString title = p.id % 1000 == 5 ? QString() : QString::fromStdString(p.title);
        EXPECT_EQ(cell(row, 0), QString());
        EXPECT_EQ(cell(row, 1), title) << row;
        // The number alone comes from the data; the word behind it has to be in the cell as well.
        EXPECT_EQ(cell(row, 2), QStringLiteral("%1集").arg(p.episodes));
        EXPECT_EQ(cell(row, 3), QStringLiteral("-"));
        EXPECT_EQ(cell(row, 4), QStringLiteral("-"));
        EXPECT_EQ(cell(row, 5), QStringLiteral("00:00"));
        EXPECT_EQ(cell(row, 6), QStringLiteral("00:00"));
        // The hidden last column must hold the full address, since the menu and the download work
        // from it.
        EXPECT_EQ(
            cell(row, 7), QString::fromStdString(m_site.downloadSite() + "/down/d_" + std::to_string(p.id) + ".html"));
    }
}

TEST_F(DownloadPageTest, PagingWithTwentyFivePages)
{
    clickAndWaitForList("按钮1");
    ASSERT_EQ(label("标签3")->text(), QStringLiteral("25"));
    // The category stays 50 through all the steps, so only the page number in the address may
    // change.
    const std::string prefix = m_site.downloadSite() + "/fenlei/50_";

    clickAndWaitForList("按钮15"); // 尾页
    EXPECT_EQ(requestedAddress(m_fetchTask), prefix + "25.html");
    EXPECT_EQ(label("标签2")->text(), QStringLiteral("25"));
    // The snapshot is taken after the list has come back, so the request that brought it is
    // already counted.
    expectNothingDone("按钮14", quiet()); // 下页 on the last page

    clickAndWaitForList("按钮13"); // 上页
    EXPECT_EQ(requestedAddress(m_fetchTask), prefix + "24.html");
    EXPECT_EQ(label("标签2")->text(), QStringLiteral("24"));
    // One step forward stops before the last page: from 24 the button does nothing, and 25 is
    // reached with the last-page button. The step from 23 to 24 below shows that the button itself
    // works.
    expectNothingDone("按钮14", quiet()); // 下页 on the page before the last

    clickAndWaitForList("按钮13");
    EXPECT_EQ(requestedAddress(m_fetchTask), prefix + "23.html");
    clickAndWaitForList("按钮14"); // 下页 from 23
    EXPECT_EQ(requestedAddress(m_fetchTask), prefix + "24.html");
    EXPECT_EQ(m_state.CurrentPage, 24);

    clickAndWaitForList("按钮12"); // 首页
    EXPECT_EQ(requestedAddress(m_fetchTask), prefix + "1.html");
    EXPECT_EQ(label("标签2")->text(), QStringLiteral("1"));
    expectNothingDone("按钮13", quiet()); // 上页 on the first page
    // After the jump back to page 1 stepping forward starts from there again, not from 24.
    clickAndWaitForList("按钮14");
    EXPECT_EQ(requestedAddress(m_fetchTask), prefix + "2.html");
}

TEST_F(DownloadPageTest, PagingButtonsDoNothingBeforeACategory)
{
    // With 5 the number alone would allow a step in either direction, so what holds the buttons
    // back has to be the missing category.
    for (int currentPage : { 1, 5 }) {
        // The catalogue page moves the shared page number too.
        m_state.CurrentPage = currentPage;
        for (const char* name : { "按钮12", "按钮13", "按钮14", "按钮15" })
            expectNothingDone(name, quiet());
    }
}

TEST_F(DownloadPageTest, PreviousPageNeverRequestsAPageBelowOne)
{
    clickAndWaitForList("按钮3");
    // The catalogue has paged on while this page still shows its first list page.
    m_state.CurrentPage = 4;
    // A plain step back from 4 would ask for page 3. The page on show is number 1, so nothing may
    // be requested.
    expectNothingDone("按钮13", quiet());
    EXPECT_EQ(label("标签2")->text(), QStringLiteral("1"));
}

TEST_F(DownloadPageTest, PageWithoutEntriesEmptiesTheListAndStillSetsThePageNumber)
{
    // The list is filled first, so that an empty list afterwards proves the old rows were removed.
    clickAndWaitForList("按钮1");
    ASSERT_GT(m_list->topLevelItemCount(), 0);
    // Set by hand to a number the fixture has no part in, so the 9 in the label can only come from
    // the shared state.
    m_state.CurrentPage = 9;
    // Handed to the parser directly, without a request, so the page is not covered at any time
    // here.
    m_page->ParsePackageList(fetchedPage(PageTask::PackageList, fixture("empty_list_page.html")));
    EXPECT_EQ(m_list->topLevelItemCount(), 0);
    EXPECT_EQ(label("标签2")->text(), QStringLiteral("9"));
    EXPECT_EQ(label("标签1")->text(), QStringLiteral("共0部"));
    EXPECT_FALSE(m_page->isHidden());
}

TEST_F(DownloadPageTest, RightClickOpensTheMenuOnlyOnARowWithAnAddress)
{
    // Four packages of the fixture and one entry whose address has no end marker.
    m_page->ParsePackageList(fetchedPage(PageTask::PackageList,
        fixture("list_page.html")
            + gbkFromUtf8("<li><span><a href='/yousheng/down5.html' title='《无址》播音：某'>x</a><b>1集</b></li>")));
    // Must be five: the entry without an end marker keeps its row, with the address cell left
    // empty.
    ASSERT_EQ(m_list->topLevelItemCount(), 5);
    ASSERT_EQ(cell(4, 7), QString());

    // Below the last row: nothing there to select.
    QTest::mouseClick(m_list->viewport(), Qt::RightButton, {}, QPoint(10, m_list->viewport()->height() - 2));
    EXPECT_TRUE(m_list->selectedItems().isEmpty());
    EXPECT_FALSE(m_menu->isVisible());

    // The row can be selected like the others, yet without an address no entry of the menu could
    // do anything.
    rightClickRow(4);
    EXPECT_FALSE(m_menu->isVisible());

    // The last of the fixture's own rows, which does have an address. It shows that the menu was
    // held back by the row and not by the clicks before.
    rightClickRow(3);
    EXPECT_TRUE(m_menu->isVisible());
    QStringList items;
    for (QAction* action : m_menu->actions())
        items << action->text();
    EXPECT_EQ(
        items, QStringList({ QStringLiteral("下载小说"), QStringLiteral("下载设置"), QStringLiteral("手动下载") }));
    m_menu->hide();
}

TEST_F(DownloadPageTest, CompleteDownloadFillsItsRowAndLeavesTheServedFile)
{
    clickAndWaitForList("按钮1");
    const int row = 2; // package 50003, over 3 MB
    const DemoSite::Package package = DemoSite::packages(50, 1)[row];
    const QString saveAs = downPath("complete.zip");
    orderDownload(row, saveAs);
    // The first request is for the package's page; the file's address is cut from that answer, and
    // the transfer begins after it.
    EXPECT_EQ(requestedTask(m_fetchTask), PageTask::PackagePage);
    EXPECT_EQ(requestedAddress(m_fetchTask), m_site.downloadSite() + "/down/d_50003.html");
    EXPECT_TRUE(m_page->isHidden());
    // The page comes back as soon as the package page is read, so its being shown would not mean
    // that the file is complete.
    ASSERT_TRUE(waitFor([this] { return m_downloadsEnded == 1; }, WaitBoundMs));

    EXPECT_FALSE(m_page->isHidden());
    EXPECT_EQ(cell(row, 3), QStringLiteral("100%"));
    EXPECT_TRUE(cell(row, 4).startsWith(QStringLiteral("速度")) && cell(row, 4).endsWith(QStringLiteral("KB/s")));
    EXPECT_EQ(m_desktop.messages, QStringList({ QStringLiteral("下载成功！") }));

    const QStringList& history = m_rowHistory[row];
    // At least the opening state and the final one; the loop below needs both ends to leave out.
    ASSERT_GE(history.size(), 2);
    // The zero speed belongs to the state before the first bytes arrive.
    EXPECT_EQ(history.front(), QStringLiteral("开始读取中|速度0KB/s"));
    EXPECT_TRUE(history.back().startsWith(QStringLiteral("100%|")));
    // Looks at the states between the first and the last. With five recorded states that is 1 to
    // 3: the full percentage belongs to the finished file and may not come earlier.
    for (int i = 1; i + 1 < history.size(); ++i)
        EXPECT_FALSE(history[i].startsWith(QStringLiteral("100%"))) << "100 reported during the transfer";
    // Only the job's row moved.
    for (int other = 0; other < m_list->topLevelItemCount(); ++other) {
        if (other != row) {
            EXPECT_EQ(cell(other, 3), QStringLiteral("-")) << other;
        }
    }

    const fs::path saved = fs::path(saveAs.toStdU16String());
    const std::string served = servedBytes(m_site.packageFileAddress(package.id));
    // Must hold before the contents are compared: if both reads failed, two empty strings would be
    // equal.
    ASSERT_EQ(served.size(), static_cast<size_t>(package.fileSize));
    // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(readFile(saved) == served);
    // The suffix goes onto a copy, so saved keeps its name.
    EXPECT_FALSE(fs::exists(fs::path(saved) += ".tmp"));

    // "手动下载" now hands the file's address to the browser.
    menuItem("手动下载")->trigger();
    EXPECT_EQ(m_desktop.handed, std::vector<std::string>({ m_site.packageFileAddress(package.id) }));
}

TEST_F(DownloadPageTest, TmpOfAThousandBytesIsContinuedFromThere)
{
    clickAndWaitForList("按钮1");
    const int row = 1; // package 50002, about 1 MB
    const DemoSite::Package package = DemoSite::packages(50, 1)[row];
    // Fetched before the log is cleared, as it would otherwise count as a file request of the
    // program.
    const std::string served = servedBytes(m_site.packageFileAddress(package.id));
    const QString saveAs = downPath("resumed.zip");
    // The stream below does not create folders, and no download has been ordered yet that could
    // have made this one.
    fs::create_directories(fs::path(m_dir.path().toStdString()) / "down");
    {
        // The block closes the stream, so the 1000 bytes are on disk before the download looks at
        // the file.
        std::ofstream tmp(fs::path((saveAs + ".tmp").toStdU16String()), std::ios::binary);
        tmp.write(served.data(), 1000);
    }
    m_site.clearLog();
    orderDownload(row, saveAs);
    ASSERT_TRUE(waitFor([this] { return m_downloadsEnded == 1; }, WaitBoundMs));

    const auto fileRequests = requestsUnder("/dl/files/");
    ASSERT_EQ(fileRequests.size(), 1u);
    // Ranges count from zero: with bytes 0 to 999 at hand the next one is 1000.
    EXPECT_EQ(fileRequests[0].header("Range"), "bytes=1000-");
    EXPECT_EQ(cell(row, 3), QStringLiteral("100%"));
    // The whole file has to match, which catches a gap or a doubled byte at the seam.
    EXPECT_TRUE(readFile(fs::path(saveAs.toStdU16String())) == served);
    EXPECT_FALSE(fs::exists(fs::path((saveAs + ".tmp").toStdU16String())));
}

TEST_F(DownloadPageTest, ServerIgnoringTheRangeGivesTheFileNotTheTmpPlusTheFile)
{
    clickAndWaitForList("按钮1");
    const int row = 1;
    const DemoSite::Package package = DemoSite::packages(50, 1)[row];
    const std::string served = servedBytes(m_site.packageFileAddress(package.id));
    const QString saveAs = downPath("whole.zip");
    fs::create_directories(fs::path(m_dir.path().toStdString()) / "down");
    {
        std::ofstream tmp(fs::path((saveAs + ".tmp").toStdU16String()), std::ios::binary);
        tmp.write(served.data(), 1000);
    }
    DemoSite::Fault ignoreRange;
    ignoreRange.prefix = "/dl/files/";
    // The site answers with the whole file although a range was asked for, so what arrives starts
    // at byte 0 and not at 1000.
    ignoreRange.ignoreRange = true;
    m_site.setFault(ignoreRange);
    m_site.clearLog();
    orderDownload(row, saveAs);
    ASSERT_TRUE(waitFor([this] { return m_downloadsEnded == 1; }, WaitBoundMs));

    const auto fileRequests = requestsUnder("/dl/files/");
    ASSERT_EQ(fileRequests.size(), 1u);
    // The program must still ask for the rest; it learns from the answer that it gets everything.
    EXPECT_EQ(fileRequests[0].header("Range"), "bytes=1000-");
    EXPECT_EQ(cell(row, 3), QStringLiteral("100%"));
    // Adding the answer to the held bytes would give 1000 bytes too many.
    EXPECT_EQ(fs::file_size(fs::path(saveAs.toStdU16String())), static_cast<uintmax_t>(package.fileSize));
    EXPECT_TRUE(readFile(fs::path(saveAs.toStdU16String())) == served);
}

TEST_F(DownloadPageTest, DroppedConnectionKeepsTheLastPercentAndASecondDownloadCompletesTheFile)
{
    clickAndWaitForList("按钮1");
    const int row = 2;
    const DemoSite::Package package = DemoSite::packages(50, 1)[row];
    DemoSite::Fault drop;
    drop.prefix = "/dl/files/";
    drop.dropAfterBytes = 400'000;
    // Used up by the first download, so the second one runs through without the fault having to be
    // removed.
    drop.times = 1;
    m_site.setFault(drop);

    const QString saveAs = downPath("dropped.zip");
    const fs::path tmp = fs::path((saveAs + ".tmp").toStdU16String());
    orderDownload(row, saveAs);
    ASSERT_TRUE(waitFor([this] { return m_downloadsEnded == 1; }, WaitBoundMs));

    // Whole-number division, as the row shows it: for a file of 3,200,000 bytes this is 12, not
    // 12.5.
    const long long reached = 400'000LL * 100 / package.fileSize;
    EXPECT_EQ(cell(row, 3), QStringLiteral("%1%").arg(reached));
    // A dropped connection brings no message. The row keeps its percentage, and the partial file
    // is left as the base for going on.
    EXPECT_TRUE(m_desktop.messages.isEmpty());
    EXPECT_EQ(fs::file_size(tmp), 400'000u);
    EXPECT_FALSE(fs::exists(fs::path(saveAs.toStdU16String())));

    m_site.clearLog();
    // The same row and the same save path, since the partial file is found by its name.
    orderDownload(row, saveAs);
    ASSERT_TRUE(waitFor([this] { return m_downloadsEnded == 2; }, WaitBoundMs));
    const auto fileRequests = requestsUnder("/dl/files/");
    ASSERT_EQ(fileRequests.size(), 1u);
    // The request starts exactly where the partial file ends; any other number would mean that its
    // size was not used.
    EXPECT_EQ(fileRequests[0].header("Range"), "bytes=400000-");
    EXPECT_EQ(cell(row, 3), QStringLiteral("100%"));
    // One message for two downloads: it belongs to the second, as the list was empty after the
    // first.
    EXPECT_EQ(m_desktop.messages, QStringList({ QStringLiteral("下载成功！") }));
    EXPECT_TRUE(readFile(fs::path(saveAs.toStdU16String())) == servedBytes(m_site.packageFileAddress(package.id)));
    EXPECT_FALSE(fs::exists(tmp));
}

TEST_F(DownloadPageTest, PackagePageWithoutTheClosingMarkerLeavesTheRowListed)
{
    clickAndWaitForList("按钮1");
    const int row = 6; // entry 7 lost the comment after its address
    m_site.clearLog();
    orderDownload(row, downPath("nomarker.zip"));
    ASSERT_TRUE(m_page->isHidden());
    // Waits for the page and not for the counter, because a download that does not begin would not
    // be counted.
    ASSERT_TRUE(waitFor([this] { return !m_page->isHidden(); }, WaitBoundMs));
    // Gives a transfer that was queued by mistake the chance to start and be seen by the checks
    // below.
    QCoreApplication::processEvents();

    // The package page did arrive.
    EXPECT_EQ(requestedTask(m_fetchTask), PageTask::PackagePage);
    EXPECT_EQ(requestsUnder("/dl/down/").size(), 1u);
    EXPECT_EQ(cell(row, 3), QStringLiteral("-"));
    EXPECT_EQ(cell(row, 4), QStringLiteral("-"));
    EXPECT_TRUE(m_page->job().FileAddress.empty());
    EXPECT_FALSE(m_page->downloadBusy());
    EXPECT_TRUE(requestsUnder("/dl/files/").empty());
    // Stronger than the two cell checks: it also rules out a state that was written and then taken
    // back.
    EXPECT_TRUE(m_rowHistory[row].isEmpty());

    // Nothing started, so nothing to hand to the browser either.
    menuItem("手动下载")->trigger();
    // The address is missing from the job, so the manual entry has nothing to hand on.
    EXPECT_TRUE(m_desktop.handed.empty());
}

TEST_F(DownloadPageTest, CancelledSaveDialogChangesNothingButTheDownFolderExists)
{
    clickAndWaitForList("按钮1");
    m_site.clearLog();
    orderDownload(4, QString());

    // The folder is made before the dialog opens, since the dialog starts in it, so it stays even
    // when the user cancels.
    EXPECT_TRUE(fs::is_directory(fs::path(m_dir.path().toStdString()) / "down"));
    ASSERT_EQ(m_desktop.askedFolders.size(), 1);
    EXPECT_EQ(m_desktop.askedFolders[0], m_dir.path() + "/down");
    EXPECT_EQ(m_desktop.askedNames[0], cell(4, 1) + ".zip");
    EXPECT_FALSE(m_page->isHidden());
    // Still the task of the listing: the package's page was not asked for.
    EXPECT_EQ(requestedTask(m_fetchTask), PageTask::PackageList);
    EXPECT_TRUE(m_site.requests().empty());
    // The row was 4, so a job filled in before the dialog's answer would show here.
    EXPECT_EQ(m_page->job().JobRow, 0);
    EXPECT_TRUE(m_page->job().PackagePageAddress.empty());
    EXPECT_TRUE(m_page->job().SavePath.isEmpty());
    EXPECT_EQ(cell(4, 3), QStringLiteral("-"));
}

TEST_F(DownloadPageTest, SuggestedFileNameCannotLeaveTheDownFolder)
{
    m_state.CurrentPage = 1;
    m_page->ParsePackageList(fetchedPage(PageTask::PackageList,
        gbkFromUtf8("<li><span><a href='/yousheng/down1.html' target=_blank "
                    "title='《../上:下\\*?书》播音：某'>x</a><b>3集</b></li>")));
    // The list shows the title as it came. The cleaning concerns the suggested file name alone.
    ASSERT_EQ(cell(0, 1), QStringLiteral("../上:下\\*?书"));
    // Cancelled on purpose: the suggestion is recorded when the dialog is asked for, and nothing
    // more is needed.
    orderDownload(0, QString());
    ASSERT_EQ(m_desktop.askedNames.size(), 1);
    // The slash, colon, backslash, asterisk and question mark are gone. The two dots may stay,
    // because without a separator they are no way up a folder.
    EXPECT_EQ(m_desktop.askedNames[0], QStringLiteral("..上下书.zip"));
}

TEST_F(DownloadPageTest, SecondDownloadWhileOneRunsIsRefusedAndTheRunningOneKeepsItsRow)
{
    clickAndWaitForList("按钮1");
    DemoSite::Fault slow;
    slow.prefix = "/dl/files/";
    // Holds the first file's answer back for a second and a half, time enough to order the second
    // download while the first is running.
    slow.delayMs = 1500;
    slow.times = 1;
    m_site.setFault(slow);

    orderDownload(1, downPath("first.zip"));
    // Waits until the row says that reading has begun; before that the refusal would be tested
    // against a transfer that does not exist yet.
    ASSERT_TRUE(waitFor([this] { return cell(1, 3) == QStringLiteral("开始读取中"); }, WaitBoundMs));
    ASSERT_TRUE(m_page->downloadBusy());

    // The first download has already asked once, so the count is compared with this value and not
    // with zero.
    const int asked = static_cast<int>(m_desktop.askedNames.size());
    orderDownload(2, downPath("second.zip"));
    EXPECT_EQ(m_desktop.messages, QStringList({ refusedWhileRunning }));
    EXPECT_EQ(m_desktop.askedNames.size(), asked) << "no save dialog for a refused download";
    EXPECT_FALSE(m_page->isHidden());
    // The refused order must leave the running job alone, or its progress would move to row 2.
    EXPECT_EQ(m_page->job().JobRow, 1);

    ASSERT_TRUE(waitFor([this] { return m_downloadsEnded == 1; }, WaitBoundMs));
    EXPECT_EQ(cell(1, 3), QStringLiteral("100%"));
    EXPECT_EQ(cell(2, 3), QStringLiteral("-"));
    EXPECT_TRUE(m_rowHistory[2].isEmpty());
    // The order matters: the refusal came while the first file was still loading.
    EXPECT_EQ(m_desktop.messages, QStringList({ refusedWhileRunning, QStringLiteral("下载成功！") }));
    EXPECT_TRUE(fs::exists(fs::path(downPath("first.zip").toStdU16String())));
    EXPECT_FALSE(fs::exists(fs::path(downPath("second.zip").toStdU16String())));
}

TEST_F(DownloadPageTest, ListingAgainDuringATransferKeepsItsProgressOutOfOtherRows)
{
    clickAndWaitForList("按钮1");
    DemoSite::Fault slow;
    slow.prefix = "/dl/files/";
    // The transfer has to outlast the loading of another list page. The busy check after the click
    // makes sure that it did.
    slow.delayMs = 1500;
    slow.times = 1;
    m_site.setFault(slow);

    const int row = 2;
    orderDownload(row, downPath("kept.zip"));
    ASSERT_TRUE(waitFor([this, row] { return cell(row, 3) == QStringLiteral("开始读取中"); }, WaitBoundMs));
    clickAndWaitForList("按钮14"); // 下页: page 2 now has a row at the same index
    ASSERT_TRUE(m_page->downloadBusy()) << "the list came back after the transfer";
    // Drops the states written on page 1, so whatever is in the map later was written after page 2
    // was listed.
    m_rowHistory.clear();

    // The download goes on while its row is not listed, and its success is still reported.
    ASSERT_TRUE(waitFor([this] { return m_downloadsEnded == 1; }, WaitBoundMs));
    EXPECT_EQ(m_desktop.messages, QStringList({ QStringLiteral("下载成功！") }));
    for (int other = 0; other < m_list->topLevelItemCount(); ++other) {
        EXPECT_EQ(cell(other, 3), QStringLiteral("-")) << other;
        EXPECT_EQ(cell(other, 4), QStringLiteral("-")) << other;
    }
    // The dashes could also be the result of a write that was undone; the empty map rules that
    // out.
    EXPECT_TRUE(m_rowHistory.empty());

    // Back on its own page, the package's row shows where its download stands.
    clickAndWaitForList("按钮13");
    EXPECT_EQ(cell(row, 3), QStringLiteral("100%"));
    EXPECT_EQ(cell(row + 1, 3), QStringLiteral("-"));
}

TEST_F(DownloadPageTest, PackagesNamedInGbkOrWithBlanksDownloadWholeAndGoToTheBrowserEscaped)
{
    clickAndWaitForList("按钮1");
    const struct {
        const char* what;
        int row;
        // Zero means that there is no partial file, and then no Range header is expected either.
        size_t held; // bytes of a .tmp left by a download broken off earlier
    } cases[] = {
        { "title and a blank", 7, 0 },
        { "title alone, resumed", 8, 1000 },
        { "blanks alone", 9, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DemoSite::Package package = DemoSite::packages(50, 1)[static_cast<size_t>(c.row)];
        const std::string pageAddress = m_site.packageFileAddress(package.id);
        // Guards the test itself: with a plain name there would be nothing to escape and the case
        // would prove nothing.
        ASSERT_FALSE(isPlainAscii(pageAddress)) << "the package page names this file in raw GBK or with blanks";
        const QString saveAs = downPath("named.zip");
        fs::create_directories(fs::path(m_dir.path().toStdString()) / "down");
        // The cases share one save path, so the file of the case before is removed; otherwise its
        // bytes could be taken for this one's.
        fs::remove(fs::path(saveAs.toStdU16String()));
        m_desktop.messages.clear();
        std::string heldBytes;
        if (c.held > 0) {
            // The test escapes the name by its own means, so the held bytes do not depend on the
            // program's escaping.
            heldBytes = servedBytes(m_site.base() + "/dl/files/" + escaped(package.fileName)).substr(0, c.held);
            std::ofstream tmp(fs::path((saveAs + ".tmp").toStdU16String()), std::ios::binary);
            tmp << heldBytes;
        }
        m_site.clearLog();
        // The counter runs on through the cases, so the wait looks for one more than it holds now.
        const int ended = m_downloadsEnded;
        orderDownload(c.row, saveAs);
        ASSERT_TRUE(waitFor([this, ended] { return m_downloadsEnded == ended + 1; }, WaitBoundMs));

        const auto files = requestsUnder("/dl/files/");
        ASSERT_EQ(files.size(), 1u);
        const std::string sent = files[0].target;
        // Both halves are needed: the line is plain ASCII, and undone it is again the raw address
        // from the package's page.
        EXPECT_TRUE(isPlainAscii(sent)) << sent;
        EXPECT_EQ(m_site.base() + percentDecoded(sent), pageAddress);
        EXPECT_EQ(files[0].header("Range"), c.held > 0 ? "bytes=" + std::to_string(c.held) + "-" : "");
        EXPECT_EQ(cell(c.row, 3), QStringLiteral("100%"));
        EXPECT_EQ(m_desktop.messages, QStringList({ QStringLiteral("下载成功！") }));
        const std::string saved = readFile(fs::path(saveAs.toStdU16String()));
        EXPECT_EQ(saved.size(), static_cast<size_t>(package.fileSize));
        EXPECT_TRUE(saved == servedBytes(m_site.base() + sent));
        // Shows that the held bytes were kept at the front. With nothing held the prefix is empty
        // and this passes by itself.
        EXPECT_TRUE(saved.starts_with(heldBytes));
        EXPECT_FALSE(fs::exists(fs::path((saveAs + ".tmp").toStdU16String())));

        // "手动下载" gives the browser the address the download asked for.
        rightClickRow(c.row);
        ASSERT_TRUE(m_menu->isVisible());
        m_menu->hide();
        menuItem("手动下载")->trigger();
        ASSERT_FALSE(m_desktop.handed.empty());
        // The escaped form and not the raw one, so browser and program ask for the same target.
        EXPECT_EQ(m_desktop.handed.back(), m_site.base() + sent);
    }
}

TEST_F(DownloadPageTest, DownloadThatCannotStartSaysSoInItsRowAndAMessage)
{
    clickAndWaitForList("按钮1");
    const int row = 1;
    const DemoSite::Package package = DemoSite::packages(50, 1)[row];
    const QString address = QString::fromStdString(m_site.packageFileAddress(package.id));
    // Nothing creates the folder absent: the program makes its own down folder, not the one a
    // user's path names.
    const QString unwritable = m_dir.path() + "/absent/x.zip";

    DemoSite::Fault notFound;
    notFound.prefix = "/dl/files/";
    notFound.status = 404;
    DemoSite::Fault refused;
    refused.prefix = "/dl/files/";
    refused.refuse = true;
    DemoSite::Fault noLength;
    noLength.prefix = "/dl/files/";
    // A chunked answer carries no length, so the program cannot tell a percentage or when the file
    // is complete.
    noLength.length = DemoSite::Fault::Length::Chunked;
    const struct {
        const char* what;
        // Empty for the last case, where the site answers well and the failure is on the disk.
        std::optional<DemoSite::Fault> fault;
        QString saveAs;
        QString message;
    } cases[] = {
        { "an error answer", notFound, downPath("a.zip"), QStringLiteral("下载失败！无法打开文件地址：\n") + address },
        { "the connection refused", refused, downPath("b.zip"),
            QStringLiteral("下载失败！无法打开文件地址：\n") + address },
        { "no length announced", noLength, downPath("c.zip"),
            QStringLiteral("下载失败！无法得知文件大小：\n") + address },
        { "a folder that is not there", std::nullopt, unwritable,
            QStringLiteral("下载失败！无法写入文件：\n") + unwritable + QStringLiteral(".tmp") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes the fault of the case before away; the last case needs a site without any.
        m_site.clearFaults();
        if (c.fault)
            m_site.setFault(*c.fault);
        m_desktop.messages.clear();
        m_rowHistory.clear();
        const int ended = m_downloadsEnded;
        orderDownload(row, c.saveAs);
        ASSERT_TRUE(waitFor([this, ended] { return m_downloadsEnded == ended + 1; }, WaitBoundMs));

        // Exactly two states: the start and the failure. No percentage may come between them, as
        // no case gets as far as storing data.
        EXPECT_EQ(
            m_rowHistory[row], QStringList({ QStringLiteral("开始读取中|速度0KB/s"), QStringLiteral("下载失败|-") }));
        EXPECT_EQ(cell(row, 3), QStringLiteral("下载失败"));
        EXPECT_EQ(m_desktop.messages, QStringList({ c.message }));
        // The job has to be over, or the next case would be refused as a second download.
        EXPECT_FALSE(m_page->downloadBusy());
        // Neither an error page nor an empty file may be left under the chosen name.
        EXPECT_FALSE(fs::exists(fs::path(c.saveAs.toStdU16String())));

        // The browser may still fetch what the program could not.
        menuItem("手动下载")->trigger();
        ASSERT_FALSE(m_desktop.handed.empty());
        EXPECT_EQ(m_desktop.handed.back(), m_site.packageFileAddress(package.id));
    }
    m_site.clearFaults();
}

TEST_F(DownloadPageTest, ManualDownloadHandsOnlyWebAddressesToTheBrowser)
{
    // Before any download: nothing.
    menuItem("手动下载")->trigger();
    EXPECT_TRUE(m_desktop.handed.empty());

    // A package page whose address is no web address: the download is not begun and the
    // address is not handed on.
    m_page->CutPackageAddress(
        fetchedPage(PageTask::PackagePage, gbkFromUtf8("var fUrl= \"file:///etc/passwd\"; //此处为文件实际下载地址")));
    // The address is cut out and kept as it stands. It is turned down at the start of the download
    // and again at the manual entry, not while cutting.
    ASSERT_EQ(m_page->job().FileAddress, "file:///etc/passwd");
    // The refusal also ends with the signal, so code waiting for the end of a download is not left
    // hanging.
    ASSERT_TRUE(waitFor([this] { return m_downloadsEnded == 1; }, WaitBoundMs));
    EXPECT_EQ(m_desktop.messages, QStringList({ QStringLiteral("下载失败！文件地址不是网址：\nfile:///etc/passwd") }));
    menuItem("手动下载")->trigger();
    EXPECT_TRUE(m_desktop.handed.empty());
}

} // namespace
