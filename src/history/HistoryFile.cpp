/*
 * Turns the listening history into ini sections and back; the disk is not touched here. Going out,
 * historySections numbers the books by their place in the vector, so the order of the records is
 * stored in the section names alone. Coming in, historyFromSections sorts the book sections by
 * that number, has recordFrom parse each, and keeps the first record for an address. Both
 * directions take their keys from names(), so a key changed there changes for reading and writing
 * alike, and older files lose that value.
 */
#include "history/HistoryFile.h"

#include "core/Gbk.h"
#include "core/TextOps.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string_view>

namespace {

// Held as GBK because keys and section names are compared byte for byte with what the file holds;
// a UTF-8 literal would not match.
struct Names {
    std::string settings = gbkFromUtf8("设置");
    std::string defaultSpeed = gbkFromUtf8("默认速度");
    std::string bookPrefix = gbkFromUtf8("书");
    std::string address = gbkFromUtf8("地址");
    std::string title = gbkFromUtf8("书名");
    std::string cover = gbkFromUtf8("封面");
    std::string episode = gbkFromUtf8("集");
    std::string episodeName = gbkFromUtf8("集名");
    std::string position = gbkFromUtf8("位置");
    std::string speed = gbkFromUtf8("速度");
    std::string introSkip = gbkFromUtf8("片头");
    std::string outroSkip = gbkFromUtf8("片尾");
    std::string lastHeard = gbkFromUtf8("收听时间");
};

const Names& names()
{
    // Built at the first call rather than at program start, so the conversions do not depend on
    // the order in which globals are initialised.
    static const Names all;
    return all;
}

// Line breaks percent-encoded: the address names the same resource on one line.
std::string storableAddress(std::string_view address)
{
    return gbk::Replace(gbk::Replace(address, "\r", "%0D"), "\n", "%0A");
}

std::string numberText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The whole text must be one number that fits the type. "12" gives 12, while "", "12s", " 12" and
// an overflowing value give the fallback.
template <typename Number> Number numberFrom(std::string_view text, Number fallback)
{
    Number value {};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return fallback;
    // std::from_chars accepts "inf" and "nan" for floating types, so these need a check of their
    // own.
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value))
            return fallback;
    }
    return value;
}

// Seconds and rows are never negative; a hand-edited file may say otherwise.
template <typename Number> Number notNegative(Number value) { return value < 0 ? Number {} : value; }

double speedFrom(std::string_view text)
{
    const double speed = numberFrom(text, 1.0);
    return isListeningSpeed(speed) ? speed : 1.0;
}

// The number after "书" in a book's section name; nothing for other sections.
std::optional<int> bookNumber(const std::string& sectionName)
{
    // "书12" gives 12. "书" alone is too short, and a tail that is no number falls back to 0, which
    // is refused together with negative numbers.
    const std::string& prefix = names().bookPrefix;
    if (sectionName.size() <= prefix.size() || sectionName.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const int number = numberFrom(std::string_view(sectionName).substr(prefix.size()), 0);
    if (number <= 0)
        return std::nullopt;
    return number;
}

// Unknown keys are skipped and absent ones leave the defaults of HistoryRecord, so a section with
// a few lines still gives a usable record. An empty address is passed on; the caller drops it.
HistoryRecord recordFrom(const IniSection& section)
{
    const Names& n = names();
    HistoryRecord record;
    for (const auto& [key, value] : section.entries) {
        if (key == n.address)
            record.bookPageAddress = value;
        else if (key == n.title)
            record.title = value;
        else if (key == n.cover)
            record.coverAddress = value;
        else if (key == n.episode)
            record.episodeIndex = notNegative(numberFrom(value, 0));
        else if (key == n.episodeName)
            record.episodeName = value;
        else if (key == n.position)
            record.position = notNegative(numberFrom(value, 0.0));
        else if (key == n.speed)
            record.speed = speedFrom(value);
        else if (key == n.introSkip)
            record.introSkip = notNegative(numberFrom(value, 0));
        else if (key == n.outroSkip)
            record.outroSkip = notNegative(numberFrom(value, 0));
        else if (key == n.lastHeard)
            record.lastHeard = numberFrom<std::int64_t>(value, 0);
    }
    return record;
}

} // namespace

std::vector<IniSection> historySections(const std::vector<HistoryRecord>& records, double defaultSpeed)
{
    const Names& n = names();
    std::vector<IniSection> sections;
    sections.reserve(records.size() + 1);
    sections.push_back({ n.settings, { { n.defaultSpeed, numberText(defaultSpeed) } } });
    int number = 0;
    for (const HistoryRecord& record : records) {
        // Incremented before use, so the first record becomes "书1".
        sections.push_back({ n.bookPrefix + std::to_string(++number),
            {
                { n.address, storableAddress(record.bookPageAddress) },
                { n.title, oneLineValue(record.title) },
                { n.cover, storableAddress(record.coverAddress) },
                { n.episode, std::to_string(record.episodeIndex) },
                { n.episodeName, oneLineValue(record.episodeName) },
                { n.position, numberText(record.position) },
                { n.speed, numberText(record.speed) },
                { n.introSkip, std::to_string(record.introSkip) },
                { n.outroSkip, std::to_string(record.outroSkip) },
                { n.lastHeard, std::to_string(record.lastHeard) },
            } });
    }
    return sections;
}

HistoryContent historyFromSections(const std::vector<IniSection>& sections)
{
    const Names& n = names();
    HistoryContent content;
    // The books in the order of their numbers, whatever order the sections stand in.
    std::map<int, const IniSection*> books;
    for (const IniSection& section : sections) {
        if (section.name == n.settings) {
            for (const auto& [key, value] : section.entries)
                if (key == n.defaultSpeed)
                    content.defaultSpeed = speedFrom(value);
        } else if (const std::optional<int> number = bookNumber(section.name)) {
            // emplace keeps the section met first when two give the same number, as "书1" and "书01"
            // do. The pointers stay good because the caller's vector is not changed here.
            books.emplace(*number, &section);
        }
    }
    for (const auto& [number, section] : books) {
        HistoryRecord record = recordFrom(*section);
        // Lower numbers come first, so of two sections with one address the newer stays: with the
        // same book in "书1" and "书3", "书3" is dropped.
        const bool known = std::any_of(content.records.begin(), content.records.end(),
            [&](const HistoryRecord& kept) { return kept.bookPageAddress == record.bookPageAddress; });
        if (record.bookPageAddress.empty() || known)
            continue;
        content.records.push_back(std::move(record));
        // Tested after the insertion, so the list stops at exactly MaxBooks. Skipped sections do
        // not count towards the limit.
        if (content.records.size() == ListeningHistory::MaxBooks)
            break;
    }
    return content;
}
