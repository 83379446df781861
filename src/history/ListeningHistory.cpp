/*
 * Holds the history in memory between load() and save(). Lookups and changes work on the vector
 * alone, so nothing reaches the disk until save() is called. The vector's order is the age order,
 * and the address is unique because remember() forgets the old record first.
 */
#include "history/ListeningHistory.h"

#include "core/IniFile.h"
#include "history/HistoryFile.h"

#include <algorithm>

#include <sys/stat.h>

bool isListeningSpeed(double speed)
{
    // Exact comparison works because each listed speed has an exact binary form.
    return std::find(std::begin(ListeningSpeeds), std::end(ListeningSpeeds), speed) != std::end(ListeningSpeeds);
}

ListeningHistory::ListeningHistory(std::string path)
    : m_path(std::move(path))
{
}

bool ListeningHistory::load()
{
    m_records.clear();
    m_defaultSpeed = 1.0;
    const std::optional<std::vector<IniSection>> sections = readIniSections(m_path);
    m_fileUnreadable = !sections;
    if (!sections)
        return false;
    // A missing file reads as no sections too.
    struct stat info;
    // Only the return value differs here: m_fileUnreadable is already false, so a first save may
    // create the file.
    if (::stat(m_path.c_str(), &info) != 0)
        return false;
    HistoryContent content = historyFromSections(*sections);
    m_records = std::move(content.records);
    m_defaultSpeed = content.defaultSpeed;
    return true;
}

bool ListeningHistory::save() const
{
    if (m_fileUnreadable)
        return false;
    return writeIniSections(m_path, historySections(m_records, m_defaultSpeed));
}

const HistoryRecord* ListeningHistory::find(std::string_view bookPageAddress) const
{
    const auto found = std::find_if(m_records.begin(), m_records.end(),
        [&](const HistoryRecord& record) { return record.bookPageAddress == bookPageAddress; });
    // The pointer leads into m_records and is good only until the records next change.
    return found == m_records.end() ? nullptr : &*found;
}

void ListeningHistory::remember(HistoryRecord record)
{
    if (record.bookPageAddress.empty())
        return;
    // Must precede the move below, as the view passed here looks into the record's own string.
    forget(record.bookPageAddress);
    m_records.insert(m_records.begin(), std::move(record));
    if (m_records.size() > MaxBooks)
        m_records.resize(MaxBooks);
}

void ListeningHistory::forget(std::string_view bookPageAddress)
{
    std::erase_if(m_records, [&](const HistoryRecord& record) { return record.bookPageAddress == bookPageAddress; });
}

void ListeningHistory::setDefaultSpeed(double speed)
{
    if (isListeningSpeed(speed))
        m_defaultSpeed = speed;
}
