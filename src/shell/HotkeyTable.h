// The thirteen global hotkeys: their numbers, keys, names and what each one does.
#pragma once

#include "shell/GlobalHotkeys.h"

#include <QString>

#include <array>
#include <vector>

// What a hotkey does; the main window carries it out.
enum class HotkeyAction {
    ShowWindow,
    ShowAppCentre,
    ShowNovels,
    ShowRadio,
    ShowStorytelling,
    ShowFavourites,
    ShowSearch,
    ShowPlayer,
    ShowSettings,
    Quit,
    ToggleWindow,
    PlayOrPause,
    ToggleMute,
};

struct HotkeyRow {
    int number;
    GlobalHotkeys::Modifier modifier;
    int virtualKey;
    // The action's name on the settings page's hotkey tab.
    const char* description;
    HotkeyAction action;
};

inline constexpr int FirstHotkeyNumber = 33001;

// In registration order; the numbers run on from FirstHotkeyNumber whether or not a
// registration succeeds, so they never shift.
[[nodiscard]] const std::array<HotkeyRow, 13>& hotkeyTable();

// The row registered under `number`; nullptr for a number that is none of them.
[[nodiscard]] const HotkeyRow* hotkeyRow(int number);
// The row that runs `action`.
[[nodiscard]] const HotkeyRow& hotkeyRow(HotkeyAction action);

// The keys as the settings page writes them: "CTRL+F5", "ALT+A".
[[nodiscard]] QString hotkeyName(const HotkeyRow& row);

// Registers every key of the table in order and returns the numbers of those the
// system refused; a refused key is skipped and the numbers never shift.
std::vector<int> registerHotkeyTable(GlobalHotkeys& hotkeys);
