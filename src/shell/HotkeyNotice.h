// The one sentence the settings page's hotkey tab shows when global keys could not
// be taken: on a desktop that gives none (Wayland) or for keys another program owns.
#pragma once

#include <QString>

#include <vector>

// Empty when every key was taken; the keys named when only some were refused.
[[nodiscard]] QString hotkeyNotice(const std::vector<int>& refusedNumbers);
