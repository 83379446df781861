// The thirteen global hotkeys: their numbers, keys and what each one does.
#pragma once

#include "shell/GlobalHotkeys.h"

#include <QString>

#include <array>
#include <vector>

struct HotkeyRow {
    int number;
    GlobalHotkeys::Modifier modifier;
    int virtualKey;
};

inline constexpr int FirstHotkeyNumber = 33001;

// In registration order; the numbers run on from FirstHotkeyNumber whether or not a
// registration succeeds, so they never shift.
[[nodiscard]] const std::array<HotkeyRow, 13>& hotkeyTable();

// The keys as the settings page writes them: "CTRL+F5", "ALT+A".
[[nodiscard]] QString hotkeyName(const HotkeyRow& row);

// Registers every key of the table in order and returns the numbers of those the
// system refused; a refused key is skipped and the numbers never shift.
std::vector<int> registerHotkeyTable(GlobalHotkeys& hotkeys);
