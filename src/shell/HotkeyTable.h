// The thirteen global hotkeys: their numbers, keys and what each one does.
#pragma once

#include "shell/GlobalHotkeys.h"

#include <array>

struct HotkeyRow {
    int number;
    GlobalHotkeys::Modifier modifier;
    int virtualKey;
};

inline constexpr int FirstHotkeyNumber = 33001;

// In registration order; the numbers run on from FirstHotkeyNumber whether or not a
// registration succeeds, so they never shift.
[[nodiscard]] const std::array<HotkeyRow, 13>& hotkeyTable();
