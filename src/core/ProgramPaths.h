// The folder the program keeps its files in: the executable's own folder.
#pragma once

#include <string>

void setProgramDir(const std::string& folder);
[[nodiscard]] const std::string& programDir();
// programDir() + "/" + name
[[nodiscard]] std::string besideProgram(const std::string& name);
