#include "core/IniFile.h"

// Debian ships SimpleIni without its conversion header; the files are GBK bytes and
// are kept as bytes anyway. Its template bodies are compiled here rather than taken
// from the packaged shared library, which pulls in ICU.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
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
    const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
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

} // namespace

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
    // A line break would end the entry early and turn the rest into other lines of the
    // file; a "]" or "=" in a name would be read back as a different name.
    if (key.empty() || hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value)
        || section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos)
        return false;
    Ini ini(false, false, false);
    // A file that exists but cannot be read is left alone rather than replaced by
    // this one key.
    if (!loadIni(path, ini))
        return false;
    // Written as Windows writes profile entries: "key=value", no spaces around "=".
    ini.SetSpaces(false);
    if (ini.SetValue(std::string(section).c_str(), std::string(key).c_str(), std::string(value).c_str()) < 0)
        return false;
    std::string content;
    if (ini.Save(content, false) < 0)
        return false;
    return replaceFile(path, content);
}
