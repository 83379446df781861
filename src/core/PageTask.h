// What a page of the background fetch is for, and so which parser takes it. The
// program has always named these tasks in Chinese: "播放器" (a book page), "取列表" (a
// catalogue list page), "取打包地址" (a page of the download catalogue), "打包下载方法" (a
// package's download page) and "取搜索结果吧" (a search result page).
#pragma once

#include <string>

enum class PageTask { BookPage, CatalogueList, PackageList, PackagePage, SearchResults };

// What a flow asks the background fetch for: its page's address and what the page is for.
struct FetchRequest {
    std::string address;
    PageTask task = PageTask::CatalogueList;
};

// A page the background fetch brought, as its parser receives it.
struct FetchedPage {
    std::string address;
    PageTask task = PageTask::CatalogueList;
    std::string text; // GBK bytes as sent
};
