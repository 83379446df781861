// Where the station tables come from: the tables compiled into the program, each of
// which a file of the same name in the folder stations/ beside the program replaces.
// That folder is how a deployment (or a test) points the radio at other addresses.
#pragma once

#include "radio/StationDirectory.h"

#include <string>

// The table of one file: stations/<fileName> beside the program when that file
// exists, otherwise the built-in table of that name; empty when neither exists.
// Both are stored as UTF-8 with CR LF lines and come back as GBK bytes.
[[nodiscard]] StationTable loadStationTable(const std::string& fileName);

// The popular stations' table.
[[nodiscard]] StationTable HotList();

// Makes the compiled-in tables reachable from a program that links the radio library
// statically; loadStationTable calls it itself.
void initRadioResources();
