/*
 * Keeps two folders for the whole process, the program's own and the one for user files, and joins
 * names to them. setProgramDir sets both, so setUserFilesDir must come after it to have a lasting
 * effect. chooseUserFilesDir only picks a folder and stores nothing.
 */
#include "core/ProgramPaths.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string& storedProgramDir()
{
    static std::string folder;
    return folder;
}

std::string& storedUserFilesDir()
{
    static std::string folder;
    return folder;
}

// The paths add their own separator.
std::string withoutTrailingSeparator(std::string folder)
{
    // The size check keeps the root folder "/" from becoming empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

void setProgramDir(const std::string& folder)
{
    storedProgramDir() = withoutTrailingSeparator(folder);
    storedUserFilesDir() = storedProgramDir();
}

const std::string& programDir() { return storedProgramDir(); }

std::string inProgramDir(const std::string& name) { return programDir() + "/" + name; }

void setUserFilesDir(const std::string& folder) { storedUserFilesDir() = withoutTrailingSeparator(folder); }

const std::string& userFilesDir() { return storedUserFilesDir(); }

std::string besideProgram(const std::string& name) { return userFilesDir() + "/" + name; }

std::string chooseUserFilesDir(const std::string& programFolder, const std::string& dataFolder)
{
    // Empty text means no problem was found; dataFolder is returned unchecked.
    return folderWriteProblem(programFolder).empty() ? programFolder : dataFolder;
}

// Empty when the folder exists, is a directory and may be written and entered; otherwise the
// system's message for the first check that failed.
std::string folderWriteProblem(const std::string& folder)
{
    struct stat status { };
    if (::stat(folder.c_str(), &status) != 0)
        return std::strerror(errno);
    if (!S_ISDIR(status.st_mode))
        return std::strerror(ENOTDIR);
    // The kernel's own answer for this user: it also knows read-only file systems and
    // folders marked immutable.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return {};
}
