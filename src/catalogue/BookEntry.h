// One row of a book list: what the catalogue's list and search pages show and what
// choosing a book reads back. All fields are GBK bytes as cut from the page.
#pragma once

#include <string>

struct BookEntry {
    std::string title;
    std::string count; // "共" + episode count + "集", or the search page's placeholder
    std::string update; // ends with "更新"
    std::string play; // never written: a hidden column kept for the list layout
    std::string bookPageAddress;
    std::string coverAddress;
};
