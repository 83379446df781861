// The catalogue's 22 categories: the button that chooses each, the tab it sits on,
// its caption and the path prefix of its list pages.
#pragma once

#include <QString>

#include <array>
#include <string>

struct SiteSettings;

struct CatalogueCategory {
    int button; // 超级按钮<n>
    int tab; // 0 有声小说, 1 评书大全
    QString caption;
    std::string pathPrefix;
};

inline constexpr int CategoryCount = 22;

// The captions of buttons 13 to 20 are the eight performers named in sites.ini.
[[nodiscard]] std::array<CatalogueCategory, CategoryCount> catalogueCategories(const SiteSettings& sites);
// The top of each button on its tab, in the order of the table.
[[nodiscard]] int categoryButtonTop(int button);
