// The favourites kept in config.ini beside the program: section "有声小说", key "收藏夹".
// The value is the records, newest first, each followed by ","; a record is five
// fields joined by "|". All texts are GBK bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Favourite {
    std::string name;
    std::string position; // 0-based row of the episode reached, "-1" for none
    std::string remark;
    std::string bookPageAddress;
    std::string coverAddress;
};

// A name or remark as it can be stored: the record's separators become their
// full-width forms and line breaks a blank, so the record keeps its five fields and
// the INI entry its one line.
[[nodiscard]] std::string storableText(std::string_view gbk);
// An address as it can be stored: separators and line breaks percent-encoded, which
// leaves the address it names unchanged.
[[nodiscard]] std::string storableAddress(std::string_view gbk);

// The five fields joined by "|", each made storable first; blanks at the start of the
// name are dropped, as they would be lost when the record opens the stored value.
[[nodiscard]] std::string favouriteRecord(const Favourite& favourite);
// The records of a stored value in stored order; empty parts are skipped, a record
// with fewer than five fields leaves the rest empty, and a sixth "|" stays in the fifth.
[[nodiscard]] std::vector<Favourite> favouritesFromValue(std::string_view value);

// besideProgram("config.ini")
[[nodiscard]] std::string favouritesFile();
// The whole stored value, however long; empty when the file, section or key is missing.
[[nodiscard]] std::string readFavouritesValue();
// Puts the record and "," in front of the stored value. False when the file could not
// be written.
bool saveFavourite(const Favourite& favourite);
