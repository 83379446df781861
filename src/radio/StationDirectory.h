// The built-in station directory: the categories of the radio page, the station
// tables they load and the way a table turns into list rows. No widget here: the
// page only writes what these functions give into its controls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A text in the local code page (GBK): one station a line, "name|address", lines
// separated by CR LF.
using StationTable = std::string;

enum class StationGroup { Region, Feature };

// Most category labels act when the left button is released on them; two act as
// soon as it is pressed.
enum class LabelTrigger { Release, Press };

struct StationCategory {
    const char* caption; // the label's text (UTF-8), also the start of the list header
    const char* labelName; // the label's objectName
    StationGroup group;
    LabelTrigger trigger;
    const char* tableFile; // file name under stations/
    int row; // 0-based row and column of the label within its group
    int column;
};

// The popular stations, loaded at page creation and by "热门"; the 音乐 label loads
// the same table.
inline constexpr const char* hotListFile = "feature-music.txt";

// Every category label in page order: the 36 region labels, then the 12 feature
// labels (the two 体育 labels share one table).
[[nodiscard]] const std::vector<StationCategory>& stationCategories();

struct StationRow {
    std::string name; // GBK
    std::string address; // GBK, empty when the line has no "|"
};

// The rows a table fills: one per non-empty line, in the table's order.
[[nodiscard]] std::vector<StationRow> parseStationTable(std::string_view table);
