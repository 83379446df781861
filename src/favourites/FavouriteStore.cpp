/*
 * Turns favourites into the single INI value that holds them, and back again. On the way in, the
 * separators and line breaks inside each field are replaced before the fields are joined, so the
 * reader can split first at "," and then at "|" without any escape rules. Saving reads the old
 * value and writes the whole of it back behind the new record.
 */
#include "favourites/FavouriteStore.h"

#include "core/Gbk.h"
#include "core/IniFile.h"
#include "core/ProgramPaths.h"
#include "core/TextOps.h"

using namespace gbk;

namespace {

const std::string& section()
{
    static const std::string name = gbkFromUtf8("有声小说");
    return name;
}

const std::string& key()
{
    static const std::string name = gbkFromUtf8("收藏夹");
    return name;
}

// The pair "\r\n" is replaced first so that one line break gives one blank: "a\r\nb" becomes "a
// b", where replacing the two characters singly would give two.
std::string withoutLineBreaks(std::string_view text, std::string_view blank)
{
    return Replace(Replace(Replace(text, "\r\n", blank), "\r", blank), "\n", blank);
}

} // namespace

std::string storableText(std::string_view gbkText)
{
    static const std::string bar = gbkFromUtf8("｜");
    static const std::string comma = gbkFromUtf8("，");
    return withoutLineBreaks(Replace(Replace(gbkText, "|", bar), ",", comma), " ");
}

std::string storableAddress(std::string_view address)
{
    return Replace(Replace(Replace(Replace(address, "|", "%7C"), ",", "%2C"), "\r", "%0D"), "\n", "%0A");
}

std::string favouriteRecord(const Favourite& favourite)
{
    // The newest record opens the INI value, whose leading blanks the reader drops.
    std::string name = storableText(favourite.name);
    // For a name of nothing but blanks find_first_not_of gives npos, and erase then empties the
    // whole name.
    name.erase(0, name.find_first_not_of(" \t"));
    return name + "|" + storableText(favourite.position) + "|" + storableText(favourite.remark) + "|"
        + storableAddress(favourite.bookPageAddress) + "|" + storableAddress(favourite.coverAddress);
}

std::vector<Favourite> favouritesFromValue(std::string_view value)
{
    std::vector<Favourite> favourites;
    for (const std::string& record : Split(value, ",")) {
        if (record.empty())
            continue;
        const std::vector<std::string> parts = Split(record, "|");
        std::string* fields[5];
        Favourite favourite;
        fields[0] = &favourite.name;
        fields[1] = &favourite.position;
        fields[2] = &favourite.remark;
        fields[3] = &favourite.bookPageAddress;
        fields[4] = &favourite.coverAddress;
        // The parts "A", "3", "", "u", "c", "d" make the cover address "c|d"; with only "A" and
        // "3" the last three fields stay empty.
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i < 5)
                *fields[i] = parts[i];
            else
                *fields[4] += "|" + parts[i];
        }
        favourites.push_back(std::move(favourite));
    }
    return favourites;
}

std::string favouritesFile() { return besideProgram("config.ini"); }

std::string readFavouritesValue() { return readIniValue(favouritesFile(), section(), key()); }

bool saveFavourite(const Favourite& favourite)
{
    // The whole old value goes behind the new record: a shortened read here would
    // lose the oldest favourites for good.
    return writeIniValue(favouritesFile(), section(), key(), favouriteRecord(favourite) + "," + readFavouritesValue());
}
