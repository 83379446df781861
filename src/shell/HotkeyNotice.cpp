/*
 * Walks the hotkey table instead of the refused list, so names come in table order, and repeated
 * or unknown numbers change nothing.
 */
#include "shell/HotkeyNotice.h"

#include "shell/HotkeyTable.h"

#include <QStringList>

#include <algorithm>

QString hotkeyNotice(const std::vector<int>& refusedNumbers)
{
    QStringList refused;
    for (const HotkeyRow& row : hotkeyTable()) {
        if (std::ranges::find(refusedNumbers, row.number) != refusedNumbers.end())
            refused << hotkeyName(row);
    }
    if (refused.isEmpty())
        return {};
    // With all thirteen refused, the sentence speaks of the desktop and names no keys.
    if (refused.size() == static_cast<qsizetype>(hotkeyTable().size()))
        return QStringLiteral("全局热键在当前桌面上不可用，请使用键盘的媒体键控制播放。");
    return QStringLiteral("全局热键%1无法使用（可能已被其他程序占用），请使用键盘的媒体键控制播放。")
        .arg(refused.join(QStringLiteral("、")));
}
