#pragma once

#include <QString>

// Hour and minute without leading zeros: 9:05 shows as "9:5", midnight as "0:0".
[[nodiscard]] QString clockText(int hour, int minute);
