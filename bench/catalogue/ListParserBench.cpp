// The catalogue list parser on a large list page: the page of <books> books that the site
// stand-in serves at /big/list_<books>.htm, fetched once over loopback and then parsed in
// memory again and again with both count rules. Beside it, the fragment search alone
// (the regular expression over the whole page), which every parse has to pay for.
// The figure is the median throughput over the runs.
//
//     build/bin/catalogue_list_parser_bench [--books N] [--runs N]   (20000 books, 15 runs unless told)

#include "DemoSite.h"
#include "catalogue/CatalogueListParser.h"
#include "core/RegexEngine.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

size_t appendBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

std::string download(const std::string& address)
{
    std::string body;
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    return result == CURLE_OK ? body : std::string();
}

template <typename Work> double milliseconds(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    int books = 20000;
    int runs = 15;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--books") == 0)
            books = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    }

    DemoSite site;
    if (!site.start()) {
        std::fprintf(stderr, "the site stand-in did not start\n");
        return 1;
    }
    const std::string page = download(site.base() + "/big/list_" + std::to_string(books) + ".htm");
    site.stop();
    if (page.empty()) {
        std::fprintf(stderr, "the list page did not arrive\n");
        return 1;
    }
    const double megabytes = double(page.size()) / 1e6;
    const std::string catalogueSite = "http://127.0.0.1:8765";
    RegexEngine regex;

    // One parse of each kind before the clock, to check the page and warm the caches.
    const auto listed = parseCatalogueList(page, 0, catalogueSite, CountRule::ListPage, regex);
    if (!listed || listed->size() != size_t(books)) {
        std::fprintf(stderr, "the parser found %zu books, the page holds %d\n", listed ? listed->size() : 0, books);
        return 1;
    }
    std::printf("page: %d books, %.2f MB; first title %zu bytes, first count \"%s\" (GBK)\n", books, megabytes,
        listed->front().title.size(), listed->front().count.c_str());

    std::vector<double> listPage, startUp, fragments;
    size_t sink = 0;
    for (int run = 0; run < runs; ++run) {
        listPage.push_back(milliseconds(
            [&] { sink += parseCatalogueList(page, 0, catalogueSite, CountRule::ListPage, regex)->size(); }));
        startUp.push_back(milliseconds(
            [&] { sink += parseCatalogueList(page, 0, catalogueSite, CountRule::StartUp, regex)->size(); }));
        fragments.push_back(milliseconds([&] { sink += catalogueFragments(page, regex)->size(); }));
        std::printf("run %d: list-page rule %.2f ms, start-up rule %.2f ms, fragment search alone %.2f ms\n", run + 1,
            listPage.back(), startUp.back(), fragments.back());
    }
    if (sink != size_t(books) * 3 * size_t(runs)) {
        std::fprintf(stderr, "a run found a different number of books\n");
        return 1;
    }

    auto rate = [&](const std::vector<double>& ms) { return megabytes / (median(ms) / 1000.0); };
    std::printf("median over %d runs on %.2f MB:\n", runs, megabytes);
    std::printf("  parser, list-page rule   %8.1f MB/s  (%.2f ms)  target at least 500 MB/s\n", rate(listPage),
        median(listPage));
    std::printf("  parser, start-up rule    %8.1f MB/s  (%.2f ms)\n", rate(startUp), median(startUp));
    std::printf("  fragment search alone    %8.1f MB/s  (%.2f ms)\n", rate(fragments), median(fragments));
    std::printf("reproduce: %s --books %d --runs %d\n", argv[0], books, runs);
    return 0;
}
