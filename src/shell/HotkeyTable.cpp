#include "shell/HotkeyTable.h"

namespace {

constexpr int F1 = 112;
constexpr int KeyA = 65;
constexpr int KeyQ = 81;
constexpr int KeyW = 87;

} // namespace

const std::array<HotkeyRow, 13>& hotkeyTable()
{
    using enum GlobalHotkeys::Modifier;
    static const std::array<HotkeyRow, 13> table { {
        { 33001, Control, F1 },
        { 33002, Control, F1 + 1 },
        { 33003, Control, F1 + 2 },
        { 33004, Control, F1 + 3 },
        { 33005, Control, F1 + 4 },
        { 33006, Control, F1 + 5 },
        { 33007, Control, F1 + 6 },
        { 33008, Control, F1 + 7 },
        { 33009, Control, F1 + 8 },
        { 33010, Control, F1 + 9 },
        { 33011, Alt, KeyA },
        { 33012, Alt, KeyQ },
        { 33013, Alt, KeyW },
    } };
    return table;
}

QString hotkeyName(const HotkeyRow& row)
{
    const QString modifier
        = row.modifier == GlobalHotkeys::Modifier::Control ? QStringLiteral("CTRL+") : QStringLiteral("ALT+");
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
