#include "core/ProgramPaths.h"

namespace {

std::string& storedProgramDir()
{
    static std::string folder;
    return folder;
}

} // namespace

void setProgramDir(const std::string& folder)
{
    std::string& stored = storedProgramDir();
    stored = folder;
    // besideProgram adds its own separator.
    while (stored.size() > 1 && stored.back() == '/')
        stored.pop_back();
}

const std::string& programDir() { return storedProgramDir(); }

std::string besideProgram(const std::string& name) { return programDir() + "/" + name; }
