#include "core/IniFile.h"

// Debian ships SimpleIni without its conversion header; the files are GBK bytes and
// are kept as bytes anyway. Its template bodies are compiled here rather than taken
// from the packaged shared library, which pulls in ICU.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Case-sensitive names: the case-blind comparison folds ASCII letters, and the second
// byte of a GBK character can be one, so two different Chinese names could meet.
using Ini = CSimpleIniCaseA;

// False when the file exists but cannot be read or parsed; a missing file loads empty.
bool loadIni(const std::string& path, Ini& ini)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        struct stat info;
        return stat(path.c_str(), &info) != 0 && errno == ENOENT;
    }
    // A read error (a folder of that name, say) is thrown from inside the stream buffer
    // rather than set as a state.
    std::string data;
    try {
        data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return false;
    }
    if (file.bad())
        return false;
    return ini.LoadData(data) >= 0;
}

bool writeAll(int fd, const std::string& content)
{
    size_t written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

// A crash or a full disk in the middle of a save must not leave a half-written file:
// the new content goes to a temporary file in the same folder, reaches the disk, and
// only then takes the old file's name in one step.
bool replaceFile(const std::string& path, const std::string& content)
{
    std::string temporary = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // mkstemp makes the file private; the saved file keeps the mode it had.
    struct stat info;
    const mode_t mode = ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, content) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok)
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself last across a power cut.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// A line break would end the entry early and turn the rest into other lines of the
// file; a "]" or "=" in a name would be read back as a different name.
bool storableEntry(std::string_view section, std::string_view key, std::string_view value)
{
    return !key.empty() && !hasLineBreak(section) && !hasLineBreak(key) && !hasLineBreak(value)
        && section.find(']') == std::string_view::npos && key.find('=') == std::string_view::npos;
}

bool saveIni(const std::string& path, Ini& ini)
{
    // Written as Windows writes profile entries: "key=value", no spaces around "=".
    ini.SetSpaces(false);
    std::string content;
    if (ini.Save(content, false) < 0)
        return false;
    return replaceFile(path, content);
}

} // namespace

std::string oneLineValue(std::string_view text)
{
    // One blank for each line break, CR LF counted as one.
    std::string line;
    line.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        line += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
    }
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

std::string oneLineAddress(std::string_view address)
{
    std::string line;
    line.reserve(address.size());
    for (char c : address)
        line += c == '\r' ? "%0D" : c == '\n' ? "%0A" : std::string(1, c);
    return line;
}

std::string readIniValue(const std::string& path, std::string_view section, std::string_view key)
{
    Ini ini(false, false, false);
    if (!loadIni(path, ini))
        return {};
    const char* value = ini.GetValue(std::string(section).c_str(), std::string(key).c_str(), "");
    return value ? std::string(value) : std::string();
}

bool writeIniValue(const std::string& path, std::string_view section, std::string_view key, std::string_view value)
{
    if (!storableEntry(section, key, value))
        return false;
    Ini ini(false, false, false);
    // A file that exists but cannot be read is left alone rather than replaced by
    // this one key.
    if (!loadIni(path, ini))
        return false;
    if (ini.SetValue(std::string(section).c_str(), std::string(key).c_str(), std::string(value).c_str()) < 0)
        return false;
    return saveIni(path, ini);
}

std::optional<std::vector<IniSection>> readIniSections(const std::string& path)
{
    Ini ini(false, false, false);
    if (!loadIni(path, ini))
        return std::nullopt;
    Ini::TNamesDepend sectionNames;
    ini.GetAllSections(sectionNames);
    sectionNames.sort(Ini::Entry::LoadOrder());
    std::vector<IniSection> sections;
    sections.reserve(sectionNames.size());
    for (const Ini::Entry& sectionName : sectionNames) {
        IniSection section { sectionName.pItem, {} };
        Ini::TNamesDepend keys;
        ini.GetAllKeys(sectionName.pItem, keys);
        keys.sort(Ini::Entry::LoadOrder());
        section.entries.reserve(keys.size());
        for (const Ini::Entry& key : keys) {
            const char* value = ini.GetValue(sectionName.pItem, key.pItem, "");
            section.entries.emplace_back(key.pItem, value ? value : "");
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

bool writeIniSections(const std::string& path, const std::vector<IniSection>& sections)
{
    for (const IniSection& section : sections)
        for (const auto& [key, value] : section.entries)
            if (!storableEntry(section.name, key, value))
                return false;
    // A file that exists but cannot be read is kept: it may hold what the user would
    // lose by this save.
    Ini existing(false, false, false);
    if (!loadIni(path, existing))
        return false;
    Ini ini(false, false, false);
    for (const IniSection& section : sections) {
        ini.SetValue(section.name.c_str(), nullptr, nullptr);
        for (const auto& [key, value] : section.entries)
            if (ini.SetValue(section.name.c_str(), key.c_str(), value.c_str()) < 0)
                return false;
    }
    return saveIni(path, ini);
}
