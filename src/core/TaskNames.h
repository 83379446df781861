// The names under which a background fetch is asked for; FetchTask hands the page it
// read to the parser registered under the TaskName of the fetch.
#pragma once

namespace TaskNames {

inline constexpr const char* BookPage = "播放器";
inline constexpr const char* CatalogueList = "取列表";
inline constexpr const char* PackageList = "取打包地址";
inline constexpr const char* PackagePage = "打包下载方法";
inline constexpr const char* SearchResults = "取搜索结果吧";

// In the order the fetch tries them when a page arrives.
inline constexpr const char* All[] = { BookPage, CatalogueList, PackageList, PackagePage, SearchResults };

} // namespace TaskNames
