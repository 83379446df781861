// GBK <-> Unicode at the widget edge (glibc iconv).
#pragma once

#include <QString>

#include <string>
#include <string_view>

[[nodiscard]] QString fromGbk(std::string_view gbkBytes);
[[nodiscard]] std::string toGbk(const QString& text);
// For literals written in this UTF-8 source that must be compared with page bytes.
[[nodiscard]] std::string gbkFromUtf8(std::string_view utf8);
