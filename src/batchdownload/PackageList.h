// The download site's pages cut into plain values: a category list page into its
// summary, page count and package rows, and a package page into the file's address.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class RegexEngine;

// One row of the package list; GBK bytes as cut from the page.
struct PackageEntry {
    std::string title;
    std::string episodes;
    std::string address;
};

struct PackageListPage {
    std::string summary; // e.g. 共736部
    std::string pageCount; // text of the page count, read as a number by the paging buttons
    std::vector<PackageEntry> entries;
};

// `regex` is the program's one regular-expression object; its pattern is replaced.
[[nodiscard]] PackageListPage parsePackageList(std::string_view page, RegexEngine& regex);

// The cut of one entry text (group 1 of a "<li><span>...</li>" match).
[[nodiscard]] PackageEntry parsePackageEntry(std::string_view entry);

// The package file's address from a package page; empty when the closing marker is missing.
[[nodiscard]] std::string cutPackageAddress(std::string_view page);
