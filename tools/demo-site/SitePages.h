// The pages of the three sites, written from literal templates. Texts are UTF-8 here; every page
// function returns GBK bytes ready to send.
#pragma once

#include "DemoSite.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace demosite {

struct Category {
    int number;
    bool storytelling;
    const char* caption;
};

[[nodiscard]] const Category* findCategory(int number);
[[nodiscard]] int booksOnPage(int category, int page);

// Where the links of a page point: the two line bases and the download site's own host.
struct Bases {
    std::string first; // http://127.0.0.1:<port>
    std::string second; // http://127.0.10.1:<port>
};

[[nodiscard]] std::string homePage();
[[nodiscard]] std::string listPage(const Category& category, int page);
[[nodiscard]] std::string bigListPage(int count);
[[nodiscard]] std::string bookPage(int id, bool storytelling);
[[nodiscard]] std::string bookIndexPage(int id, bool storytelling);
[[nodiscard]] std::string episodePage(const Bases& bases, int id, int episode);
[[nodiscard]] std::string searchPage(int kind, std::string_view keywordUtf8);
[[nodiscard]] std::string packageListPage(const Bases& bases, int category, int page);
[[nodiscard]] std::optional<std::string> packagePage(const Bases& bases, int id);
[[nodiscard]] std::optional<std::string> makerPage(std::string_view pathAndQuery);
[[nodiscard]] std::string statusPage(int status);
[[nodiscard]] std::string notFoundPage();
[[nodiscard]] std::string htmlishBytes(uint64_t offset, size_t count);

// UTF-8, as the package page names the file (the page holds it as GBK).
[[nodiscard]] std::string packageFileName(int id);
[[nodiscard]] bool isPackageCategory(int category);

} // namespace demosite
