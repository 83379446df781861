/*
 * Keeps the station list in memory and carries it to and from an INI file holding one numbered
 * section per station: 电台1, 电台2 and so on. Loading sorts the sections by number and passes them
 * through the same add() as later additions, so neither an empty nor a repeated address enters the
 * list. Saving numbers the list afresh from 1. load() also notes an unreadable file, which makes
 * save() refuse; add() and remove() change only memory, so their caller has to save.
 */
#include "radio/FavouriteStations.h"

#include "core/Gbk.h"
#include "core/IniFile.h"

#include <algorithm>
#include <charconv>
#include <map>

#include <sys/stat.h>

namespace {

struct Names {
    std::string stationPrefix = gbkFromUtf8("电台");
    std::string name = gbkFromUtf8("名称");
    std::string address = gbkFromUtf8("地址");
};

const Names& names()
{
    static const Names all;
    return all;
}

// The number after "电台" in a station's section name; 0 for other sections.
int stationNumber(const std::string& sectionName)
{
    const std::string& prefix = names().stationPrefix;
    if (sectionName.size() <= prefix.size() || sectionName.compare(0, prefix.size(), prefix) != 0)
        return 0;
    int number = 0;
    const char* digits = sectionName.data() + prefix.size();
    const char* end = sectionName.data() + sectionName.size();
    // The whole rest of the name must be a positive int: 电台12 gives 12, while 电台12a, 电台-3 and a
    // number too large for int give 0.
    const auto result = std::from_chars(digits, end, number);
    return result.ec == std::errc() && result.ptr == end && number > 0 ? number : 0;
}

} // namespace

FavouriteStations::FavouriteStations(std::string path)
    : m_path(std::move(path))
{
}

bool FavouriteStations::load()
{
    m_stations.clear();
    const std::optional<std::vector<IniSection>> sections = readIniSections(m_path);
    m_fileUnreadable = !sections;
    // A path that stat cannot find counts as not loaded, yet leaves m_fileUnreadable as the reader
    // set it.
    struct stat info;
    if (!sections || ::stat(m_path.c_str(), &info) != 0)
        return false;
    // The stations in the order of their numbers, whatever order the sections stand in.
    std::map<int, FavouriteStation> numbered;
    for (const IniSection& section : *sections) {
        const int number = stationNumber(section.name);
        if (number == 0)
            continue;
        FavouriteStation station;
        for (const auto& [key, value] : section.entries) {
            if (key == names().name)
                station.name = value;
            else if (key == names().address)
                station.address = value;
        }
        // emplace keeps the first of two sections with the same number, such as 电台1 and 电台01.
        numbered.emplace(number, std::move(station));
    }
    for (auto& [number, station] : numbered)
        add(std::move(station));
    return true;
}

bool FavouriteStations::save() const
{
    if (m_fileUnreadable)
        return false;
    std::vector<IniSection> sections;
    sections.reserve(m_stations.size());
    int number = 0;
    for (const FavouriteStation& station : m_stations)
        sections.push_back({ names().stationPrefix + std::to_string(++number),
            { { names().name, oneLineValue(station.name) }, { names().address, oneLineAddress(station.address) } } });
    return writeIniSections(m_path, sections);
}

bool FavouriteStations::contains(std::string_view address) const
{
    return std::any_of(m_stations.begin(), m_stations.end(),
        [&](const FavouriteStation& station) { return station.address == address; });
}

bool FavouriteStations::add(FavouriteStation station)
{
    if (station.address.empty() || contains(station.address))
        return false;
    m_stations.push_back(std::move(station));
    return true;
}

bool FavouriteStations::remove(std::string_view address)
{
    return std::erase_if(m_stations, [&](const FavouriteStation& station) { return station.address == address; }) > 0;
}
