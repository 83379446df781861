// Where the program finds its files. The program's own folder holds what deployment
// puts there (sites.ini, stations/). The user's files (data.ini, config.ini, up.ini,
// config/, down/, the lock and the rest) lie beside the program when that folder can be
// written, otherwise in the user's data folder; the choice is made once, at start.
#pragma once

#include <string>

// Also puts the user's files there, until setUserFilesDir chooses otherwise.
void setProgramDir(const std::string& folder);
[[nodiscard]] const std::string& programDir();
// programDir() + "/" + name: a file deployment lays beside the program.
[[nodiscard]] std::string inProgramDir(const std::string& name);

void setUserFilesDir(const std::string& folder);
[[nodiscard]] const std::string& userFilesDir();
// userFilesDir() + "/" + name: the one way the program finds the user's files.
[[nodiscard]] std::string besideProgram(const std::string& name);

// The program's folder when this user can write there, otherwise dataFolder.
[[nodiscard]] std::string chooseUserFilesDir(const std::string& programFolder, const std::string& dataFolder);
// Empty when the user can create and remove files in folder; otherwise why not, in the
// system's words.
[[nodiscard]] std::string folderWriteProblem(const std::string& folder);
