/*
 * Lays out a fixed-size page of four tabs, of which the network tab carries the one choice that is
 * kept. A click there goes through chooseLine into the shared state and the store; tickStoredLine
 * brings the stored value back to the boxes, at the end of construction and whenever that tab is
 * opened. The tab builders create the check boxes and the hotkey notice, so they must run before
 * tickStoredLine or showRefusedHotkeys touches those pointers.
 */
#include "shell/SettingsPage.h"

#include "core/Desktop.h"
#include "core/SharedState.h"
#include "shell/HotkeyNotice.h"
#include "shell/HotkeyTable.h"
#include "shell/ListeningLineStore.h"
#include "widgets/Palette.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {

// The parent owns the group. The name is taken as UTF-8, since callers pass Chinese object names
// as plain literals.
QGroupBox* makeGroup(QWidget* parent, const char* name, const QString& title, const QRect& geometry)
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QString::fromUtf8(name));
    group->setGeometry(geometry);
    return group;
}

// One hotkey line: its action's name and an edit box showing the key; nothing reads the box.
void addKeyRow(QGroupBox* group, int row, int column, const QString& action, const QString& keys)
{
    // Cells are 150 by 26. Column 3 puts the label at x 460 and ends the edit box at 598, inside a
    // 630 wide group; row 2 starts at y 74 and ends at 94.
    const int x = 10 + column * 150;
    const int y = 22 + row * 26;
    auto* label = new QLabel(action, group);
    label->setGeometry(x, y, 70, 20);
    auto* edit = new QLineEdit(keys, group);
    edit->setGeometry(x + 72, y, 66, 20);
}

} // namespace

SettingsPage::SettingsPage(SharedState& state, Desktop& desktop, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_desktop(desktop)
{
    setObjectName(QStringLiteral("SettingsPage"));
    setGeometry(34, 50, 678, 388);
    setAutoFillBackground(true);
    // The SettingsPage selector matches the class name known to Qt's meta-object system, so
    // renaming the class means changing it here too.
    setStyleSheet(themed(
        "SettingsPage, QTabWidget > QWidget { background: @WindowGround; } QLabel, QGroupBox, QCheckBox, QRadioButton"
        " { color: @WindowText; } QGroupBox { border: 1px solid @Rule; border-radius: 4px; margin-top: 8px; }"
        " QGroupBox::title { subcontrol-origin: margin; left: 8px; }"
        " QLineEdit { background: @TabGround; color: @SoftText; border: 1px solid @Rule; }"
        " QTabWidget::pane { border: 1px solid @Rule; }"
        " QTabBar::tab { background: @TabGround; color: @SoftText; padding: 4px 10px; }"
        " QTabBar::tab:selected { background: @Highlight; color: white; }"
        " QPushButton { background: @ButtonGround; color: @Text; border: 1px solid @ButtonEdge; border-radius: 3px; }"
        " QPushButton:hover { background: @Highlight; }"));

    auto* strip = new QLabel(this);
    strip->setObjectName(QStringLiteral("图片框1"));
    strip->setGeometry(0, 0, 678, 26);
    strip->setStyleSheet(themed("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 @Highlight,"
                                " stop:1 @WindowGround);"));
    auto* title = new QLabel(QStringLiteral("系统设置"), strip);
    title->setObjectName(QStringLiteral("透明标签1"));
    title->setGeometry(10, 4, 120, 18);
    // A widget's own sheet wins over the page's where they conflict, so the title stays white
    // despite the QLabel rule above.
    title->setStyleSheet(QStringLiteral("color: white; font-weight: bold; background: transparent;"));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("高级选择夹1"));
    m_tabs->setGeometry(11, 36, 656, 344);
    m_tabs->addTab(buildBasicTab(), QStringLiteral("基本设置"));
    m_tabs->addTab(buildNetworkTab(), QStringLiteral("网络设置"));
    m_tabs->addTab(buildHotkeyTab(), QStringLiteral("热键设置"));
    m_tabs->addTab(buildLookTab(), QStringLiteral("界面设置"));
    // Tab 1 is the network tab by the order of the addTab calls, so inserting a tab before it
    // means changing this number. Connecting after the tabs are added keeps their insertion from
    // triggering the slot.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab == 1)
            tickStoredLine();
    });

    auto* save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("按钮1"));
    save->setGeometry(589, 349, 72, 24);
    connect(save, &QPushButton::clicked, this, [this] { m_desktop.showMessage(QStringLiteral("保存成功")); });
    // The button is a sibling of the tab widget and lies within its rectangle (y 349 to 373 inside
    // 36 to 380), so it must be stacked above it to be seen and clicked.
    save->raise();

    tickStoredLine();
}

QWidget* SettingsPage::buildBasicTab()
{
    auto* tab = new QWidget;
    auto* startGroup = makeGroup(tab, "分组框2", QStringLiteral("选择线路窗口"), QRect(12, 12, 620, 90));
    // Radio buttons exclude each other among siblings of one parent; the two group boxes therefore
    // hold independent choices.
    auto* everyStart = new QRadioButton(QStringLiteral("每次启动时都提示线路选择窗口"), startGroup);
    everyStart->setObjectName(QStringLiteral("单选框1"));
    everyStart->setGeometry(12, 24, 400, 24);
    auto* firstStart = new QRadioButton(QStringLiteral("第一次启动时选择线路窗口以后不启动"), startGroup);
    firstStart->setObjectName(QStringLiteral("单选框2"));
    firstStart->setGeometry(12, 54, 400, 24);

    auto* quitGroup = makeGroup(tab, "分组框3", QStringLiteral("退出设置"), QRect(12, 116, 620, 90));
    auto* saveOnQuit = new QRadioButton(QStringLiteral("退出时自动保存播放的有声小说信息"), quitGroup);
    saveOnQuit->setObjectName(QStringLiteral("单选框4"));
    saveOnQuit->setGeometry(12, 24, 400, 24);
    auto* noSave = new QRadioButton(QStringLiteral("退出时不保存"), quitGroup);
    noSave->setObjectName(QStringLiteral("单选框3"));
    noSave->setGeometry(12, 54, 400, 24);
    return tab;
}

QWidget* SettingsPage::buildNetworkTab()
{
    auto* tab = new QWidget;
    auto* group = makeGroup(tab, "分组框1", QStringLiteral("选择线路"), QRect(12, 12, 260, 56));
    m_telecom = new QCheckBox(QStringLiteral("电信线路"), group);
    m_telecom->setObjectName(QStringLiteral("选择框1"));
    m_telecom->setGeometry(8, 17, 90, 24);
    m_netcom = new QCheckBox(QStringLiteral("网通线路"), group);
    m_netcom->setObjectName(QStringLiteral("选择框2"));
    m_netcom->setGeometry(104, 17, 90, 24);
    // The clicked signal comes from the user's clicks and not from setChecked, so tickStoredLine
    // and chooseLine can set the boxes without storing the line again or calling back into
    // chooseLine.
    connect(m_telecom, &QCheckBox::clicked, this, [this] { chooseLine(true); });
    connect(m_netcom, &QCheckBox::clicked, this, [this] { chooseLine(false); });
    return tab;
}

QWidget* SettingsPage::buildHotkeyTab()
{
    auto* tab = new QWidget;
    auto* main = makeGroup(tab, "分组框4", QStringLiteral("主功能设置"), QRect(8, 6, 630, 104));
    // The first ten global keys, in the table's order.
    const auto& hotkeys = hotkeyTable();
    // Four to a row: key 9 lands in row 2, column 1. The index is not checked, so the table must
    // keep at least ten rows.
    for (int i = 0; i < 10; ++i)
        addKeyRow(main, i / 4, i % 4, QString::fromUtf8(hotkeys[i].description), hotkeyName(hotkeys[i]));

    auto* lists = makeGroup(tab, "分组框5", QStringLiteral("有声小说|评书页面"), QRect(8, 114, 630, 80));
    const char* const listKeys[][2] = { { "播放小说", "回车键" }, { "下一篇", "↓" }, { "上一篇", "↑" },
        { "选择列表", "无" }, { "下一页", "无" }, { "上一页", "无" } };
    for (int i = 0; i < 6; ++i)
        addKeyRow(lists, i / 4, i % 4, QString::fromUtf8(listKeys[i][0]), QString::fromUtf8(listKeys[i][1]));

    auto* player = makeGroup(tab, "分组框6", QStringLiteral("小说播放器"), QRect(8, 198, 460, 54));
    // Looked up by action rather than by position, so these entries do not depend on the table's
    // order.
    const HotkeyRow& pause = hotkeyRow(HotkeyAction::PlayOrPause);
    const HotkeyRow& mute = hotkeyRow(HotkeyAction::ToggleMute);
    const std::pair<QString, QString> playerKeys[] = { { QStringLiteral("播放小说"), QStringLiteral("回车键") },
        { QStringLiteral("下一篇"), QStringLiteral("开发中") }, { QStringLiteral("上一篇"), QStringLiteral("开发中") },
        { QString::fromUtf8(pause.description), hotkeyName(pause) },
        { QString::fromUtf8(mute.description), hotkeyName(mute) } };
    // Five keys in a short group: two rows of three would not fit, so the group scrolls sideways in one row.
    for (int i = 0; i < 5; ++i) {
        // Each key takes 90 pixels: the fifth label starts at 368 and its box ends at 454, inside
        // the group's 460.
        auto* label = new QLabel(playerKeys[i].first, player);
        label->setGeometry(8 + i * 90, 22, 50, 20);
        auto* edit = new QLineEdit(playerKeys[i].second, player);
        edit->setGeometry(8 + i * 90 + 50, 22, 36, 20);
    }

    auto* other = makeGroup(tab, "分组框7", QStringLiteral("其他功能热键"), QRect(474, 198, 164, 54));
    const HotkeyRow& toggle = hotkeyRow(HotkeyAction::ToggleWindow);
    auto* label = new QLabel(QString::fromUtf8(toggle.description), other);
    label->setGeometry(8, 22, 100, 20);
    auto* edit = new QLineEdit(hotkeyName(toggle), other);
    edit->setGeometry(110, 22, 46, 20);

    // Said only here, where the keys are listed: the program starts without a word about it.
    m_hotkeyNotice = new QLabel(tab);
    m_hotkeyNotice->setObjectName(QStringLiteral("热键提示"));
    m_hotkeyNotice->setGeometry(12, 262, 626, 40);
    m_hotkeyNotice->setWordWrap(true);
    m_hotkeyNotice->setTextFormat(Qt::PlainText);
    m_hotkeyNotice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_hotkeyNotice->setStyleSheet(themed("color: @Warning;"));
    // Stays hidden until showRefusedHotkeys has a text to show.
    m_hotkeyNotice->hide();
    return tab;
}

QWidget* SettingsPage::buildLookTab()
{
    auto* tab = new QWidget;
    auto* notice = new QLabel(m_state.sites.text(QStringLiteral("ContactNotice")), tab);
    notice->setObjectName(QStringLiteral("标签4"));
    notice->setGeometry(20, 20, 600, 120);
    notice->setWordWrap(true);
    // The text comes from the site settings; plain text keeps Qt from reading any of it as markup.
    notice->setTextFormat(Qt::PlainText);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return tab;
}

void SettingsPage::showRefusedHotkeys(const std::vector<int>& refusedNumbers)
{
    // An empty notice hides the label again, so a later call can also withdraw an earlier message.
    const QString notice = hotkeyNotice(refusedNumbers);
    m_hotkeyNotice->setText(notice);
    m_hotkeyNotice->setVisible(!notice.isEmpty());
}

void SettingsPage::tickStoredLine()
{
    // A stored value that names no line gives an empty result, and both boxes then stay as they
    // are.
    const auto line = lineFromStoredValue(readStoredLine());
    if (!line)
        return;
    (*line == ListeningLine::Telecom ? m_telecom : m_netcom)->setChecked(true);
}

void SettingsPage::chooseLine(bool telecom)
{
    // A check box flips itself before it emits clicked, so clicking the ticked one would clear it.
    // Setting both here leaves exactly one ticked: with telecom ticked, a second click on it
    // unticks it and this line ticks it again.
    m_telecom->setChecked(telecom);
    m_netcom->setChecked(!telecom);
    m_state.listeningLine = telecom ? ListeningLine::Telecom : ListeningLine::Netcom;
    storeLine(m_state.listeningLine);
}
