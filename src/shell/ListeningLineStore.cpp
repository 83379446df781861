/*
 * Reads and writes one entry of an ini file beside the program, under section and key names
 * converted to GBK on first use.
 */
#include "shell/ListeningLineStore.h"

#include "core/Gbk.h"
#include "core/IniFile.h"
#include "core/ProgramPaths.h"

namespace {

std::string dataIni() { return besideProgram("data.ini"); }

const std::string& section()
{
    static const std::string s = gbkFromUtf8("选择线路");
    return s;
}

const std::string& key()
{
    static const std::string k = gbkFromUtf8("收听线路");
    return k;
}

} // namespace

std::string readStoredLine() { return readIniValue(dataIni(), section(), key()); }

// Compares whole strings, so an empty or padded value gives nullopt and the choice of a default
// stays with the caller.
std::optional<ListeningLine> lineFromStoredValue(const std::string& value)
{
    if (value == TelecomValue)
        return ListeningLine::Telecom;
    if (value == NetcomValue)
        return ListeningLine::Netcom;
    return std::nullopt;
}

void storeLine(ListeningLine line)
{
    writeIniValue(dataIni(), section(), key(), line == ListeningLine::Telecom ? TelecomValue : NetcomValue);
}
