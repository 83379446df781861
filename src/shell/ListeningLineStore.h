// The listening line kept in data.ini beside the program: "t190" telecom, "t5" netcom.
#pragma once

#include "core/SharedState.h"

#include <optional>
#include <string>

inline constexpr const char* TelecomValue = "t190";
inline constexpr const char* NetcomValue = "t5";

// The stored value as it stands in the file ("" when missing).
[[nodiscard]] std::string readStoredLine();
// nullopt for any value other than "t190" or "t5".
[[nodiscard]] std::optional<ListeningLine> lineFromStoredValue(const std::string& value);
// Writes the one entry and keeps the rest of data.ini; a failed write goes unreported.
void storeLine(ListeningLine line);
