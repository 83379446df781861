// The layout of history.ini: a section of settings, then one section per book,
// "[书1]" the newest. Every name and value is GBK.
#pragma once

#include "core/IniFile.h"
#include "history/ListeningHistory.h"

#include <optional>
#include <vector>

[[nodiscard]] std::vector<IniSection> historySections(const std::vector<HistoryRecord>& records, double defaultSpeed);

struct HistoryContent {
    std::vector<HistoryRecord> records; // newest first, no book twice, at most MaxBooks
    double defaultSpeed = 1.0;
};
[[nodiscard]] HistoryContent historyFromSections(const std::vector<IniSection>& sections);
