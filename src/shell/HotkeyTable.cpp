/*
 * Keeps the hotkeys in one table that registration, lookup and the displayed key names all draw
 * on. The number registerHotkeyTable gives for a row is the one a key press brings back, and
 * hotkeyRow turns it into the row again.
 */
#include "shell/HotkeyTable.h"

#include <algorithm>

namespace {

constexpr int F1 = 112;
constexpr int KeyA = 65;
constexpr int KeyQ = 81;
constexpr int KeyW = 87;

} // namespace

const std::array<HotkeyRow, 13>& hotkeyTable()
{
    using enum GlobalHotkeys::Modifier;
    using enum HotkeyAction;
    // Built on the first call and never changed, so pointers and references to its rows stay valid
    // while the program runs. Function keys count up from F1: F1 + 4 is 116, the key F5.
    static const std::array<HotkeyRow, 13> table { {
        { 33001, Control, F1, "显示界面", ShowWindow },
        { 33002, Control, F1 + 1, "应用中心", ShowAppCentre },
        { 33003, Control, F1 + 2, "有声小说", ShowNovels },
        { 33004, Control, F1 + 3, "电台收听", ShowRadio },
        { 33005, Control, F1 + 4, "评书大全", ShowStorytelling },
        { 33006, Control, F1 + 5, "收藏中心", ShowFavourites },
        { 33007, Control, F1 + 6, "搜索小说", ShowSearch },
        { 33008, Control, F1 + 7, "小说播放器", ShowPlayer },
        { 33009, Control, F1 + 8, "系统设置", ShowSettings },
        { 33010, Control, F1 + 9, "退出系统", Quit },
        { 33011, Alt, KeyA, "一键隐藏/显示界面", ToggleWindow },
        { 33012, Alt, KeyQ, "暂停开关", PlayOrPause },
        { 33013, Alt, KeyW, "静音开关", ToggleMute },
    } };
    return table;
}

const HotkeyRow* hotkeyRow(int number)
{
    const auto& table = hotkeyTable();
    const auto found = std::ranges::find(table, number, &HotkeyRow::number);
    return found == table.end() ? nullptr : &*found;
}

// An action added to the enum needs a row in the table, because the search result is dereferenced
// without a check.
const HotkeyRow& hotkeyRow(HotkeyAction action)
{
    // Every action has its row: the table is complete by construction.
    return *std::ranges::find(hotkeyTable(), action, &HotkeyRow::action);
}

QString hotkeyName(const HotkeyRow& row)
{
    const QString modifier
        = row.modifier == GlobalHotkeys::Modifier::Control ? QStringLiteral("CTRL+") : QStringLiteral("ALT+");
    // Codes 112 to 135 are F1 to F24: 116 gives 116 - 112 + 1 = 5, so "CTRL+F5".
    if (row.virtualKey >= F1 && row.virtualKey < F1 + 24)
        return modifier + QStringLiteral("F%1").arg(row.virtualKey - F1 + 1);
    return modifier + QChar(row.virtualKey);
}

std::vector<int> registerHotkeyTable(GlobalHotkeys& hotkeys)
{
    std::vector<int> refused;
    for (const HotkeyRow& row : hotkeyTable()) {
        if (!hotkeys.registerKey(row.number, row.modifier, row.virtualKey))
            refused.push_back(row.number);
    }
    return refused;
}
