/*
 * Turns colour names into colours for code and for style sheets. Both ways read one table, made
 * from the list in the header: colour() indexes it by enumerator, themed() searches it by
 * spelling.
 */
#include "widgets/Palette.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

struct NamedColour {
    std::string_view name;
    QRgb rgb;
};

// Expanded from the same list as the enum, so the rows stand in the enumerators' order and an
// enumerator's value is its row.
constexpr std::array palette {
#define SONGTAO_COLOUR_ENTRY(name, rgb) NamedColour { #name, rgb },
    SONGTAO_PALETTE(SONGTAO_COLOUR_ENTRY)
#undef SONGTAO_COLOUR_ENTRY
};

// ASCII letters and digits only: any other character, an underscore included, ends a name in a
// style sheet.
bool isNameLetter(QChar c) { return c.isLetterOrNumber() && c.unicode() < 0x80; }

} // namespace

QColor colour(Colour name) { return QColor::fromRgb(palette[static_cast<std::size_t>(name)].rgb); }

QString themed(const char* styleSheet)
{
    const QString sheet = QString::fromUtf8(styleSheet);
    QString out;
    out.reserve(sheet.size());
    for (qsizetype i = 0; i < sheet.size(); ++i) {
        if (sheet[i] != QLatin1Char('@')) {
            out += sheet[i];
            continue;
        }
        // Takes the longest run of name letters, so a name directly followed by a letter or digit
        // is read as a longer name. A lone @ gives an empty name, which ends in qFatal below.
        qsizetype end = i + 1;
        while (end < sheet.size() && isNameLetter(sheet[end]))
            ++end;
        const QByteArray name = sheet.mid(i + 1, end - i - 1).toLatin1();
        const std::string_view wanted(name.constData(), static_cast<std::size_t>(name.size()));
        const auto found
            = std::find_if(palette.begin(), palette.end(), [&](const NamedColour& c) { return c.name == wanted; });
        if (found == palette.end())
            qFatal("style sheet names a colour the palette does not hold: @%s", name.constData());
        out += QColor::fromRgb(found->rgb).name();
        // The loop's ++i then lands on the first character after the name. In "color:@Text;" the @
        // is at 6 and end is 11, so i becomes 10, "#e8e8e8" has been written and the copy goes on
        // at the semicolon.
        i = end - 1;
    }
    return out;
}
