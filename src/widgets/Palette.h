// The program's colours, each named once. Code asks for a colour by name
// (colour(Colour::PageGround)); style sheets name it as @PageGround and are passed
// through themed(), which writes each name as its "#rrggbb".
#pragma once

#include <QColor>
#include <QString>

// name, 0xRRGGBB; grouped by what the colour is for.
#define SONGTAO_PALETTE(X)                                                                                             \
    /* grounds, darkest first */                                                                                       \
    X(DeepGround, 0x0d1014)                                                                                            \
    X(EditGround, 0x0f1216)                                                                                            \
    X(PaneGround, 0x101318)                                                                                            \
    X(WindowGround, 0x11151b)                                                                                          \
    X(RadioGroundBottom, 0x15191f)                                                                                     \
    X(PlayerListGround, 0x161a1f)                                                                                      \
    X(PageGround, 0x161a20)                                                                                            \
    X(AppCentreGroundTop, 0x161b22)                                                                                    \
    X(AlternateRow, 0x1b2027)                                                                                          \
    X(TabGround, 0x1b2028)                                                                                             \
    X(PlayerGround, 0x1d2128)                                                                                          \
    X(CatalogueAlternateRow, 0x1d222a)                                                                                 \
    X(BaseGround, 0x1f252e)                                                                                            \
    X(ButtonGround, 0x222831)                                                                                          \
    X(PlayerMenuGround, 0x232830)                                                                                      \
    X(RadioGroundTop, 0x232932)                                                                                        \
    X(RowHover, 0x232a33)                                                                                              \
    X(DisabledButtonGround, 0x242a32)                                                                                  \
    X(HeaderGround, 0x252b34)                                                                                          \
    X(PlayerPanel, 0x262b33)                                                                                           \
    X(PanelGround, 0x2a313b)                                                                                           \
    X(PlayerHover, 0x2b313a)                                                                                           \
    X(RaisedButtonGround, 0x313944)                                                                                    \
    /* lines and edges */                                                                                              \
    X(PictureButtonRim, 0x0b0e12)                                                                                      \
    X(Rule, 0x2c323c)                                                                                                  \
    X(PlayerEdge, 0x323843)                                                                                            \
    X(DisabledButtonEdge, 0x323a45)                                                                                    \
    X(PlayerHandle, 0x3a414d)                                                                                          \
    X(ButtonEdge, 0x3a4250)                                                                                            \
    X(PanelEdge, 0x3c4653)                                                                                             \
    X(RaisedButtonEdge, 0x46515f)                                                                                      \
    X(Midlight, 0x4a5462)                                                                                              \
    X(Dark, 0x5a6472)                                                                                                  \
    X(Light, 0x6b7787)                                                                                                 \
    /* the blues: chosen, pressed and lit */                                                                           \
    X(PressedGround, 0x1d4f80)                                                                                         \
    X(GlowBottom, 0x1f4268)                                                                                            \
    X(SearchButtonPressed, 0x245a93)                                                                                   \
    X(PlayerChecked, 0x26384a)                                                                                         \
    X(SelectedRow, 0x2d5f94)                                                                                           \
    X(PlayerSelection, 0x2f5f8a)                                                                                       \
    X(Highlight, 0x2f6fb3)                                                                                             \
    X(AppButtonTop, 0x34404f)                                                                                          \
    X(AppButtonBottom, 0x222a34)                                                                                       \
    X(AppButtonEdge, 0x4a5666)                                                                                         \
    X(SearchButtonHover, 0x3b80c8)                                                                                     \
    X(SearchButtonEdge, 0x3f7fc3)                                                                                      \
    X(ProgressBar, 0x3da5f4)                                                                                           \
    X(FocusEdge, 0x4f8fd0)                                                                                             \
    X(Accent, 0x4faef5)                                                                                                \
    X(PlayerAccent, 0x5aa9e6)                                                                                          \
    /* texts */                                                                                                        \
    X(DisabledText, 0x6b7480)                                                                                          \
    X(HotSearchText, 0x7fb8f0)                                                                                         \
    X(DimText, 0x8d98a6)                                                                                               \
    X(LinkText, 0x8fc8f7)                                                                                              \
    X(PlayerHeaderText, 0x9aa5b1)                                                                                      \
    X(CaptionText, 0x9fc4ee)                                                                                           \
    X(StatusText, 0x9fe3a6)                                                                                            \
    X(PlayerIntroText, 0xaab4c0)                                                                                       \
    X(PlayerText, 0xc9d1d9)                                                                                            \
    X(SoftText, 0xcfd6e0)                                                                                              \
    X(PlayerGlyph, 0xd6dce6)                                                                                           \
    X(WindowText, 0xdfe6ee)                                                                                            \
    X(ListText, 0xe4e8ee)                                                                                              \
    X(Text, 0xe8e8e8)                                                                                                  \
    X(PlayerTitle, 0xe8edf3)                                                                                           \
    X(PictureButtonSymbol, 0xf4f7fb)                                                                                   \
    X(White, 0xffffff)                                                                                                 \
    /* signals and pictures */                                                                                         \
    X(CloseButton, 0xb5443b)                                                                                           \
    X(PlayerMuted, 0xe06c6c)                                                                                           \
    X(RadioMuted, 0xf06a6a)                                                                                            \
    X(Warning, 0xf0c36a)                                                                                               \
    X(AppIconTop, 0x3b3f8c)                                                                                            \
    X(AppIconBottom, 0x24275e)                                                                                         \
    X(AppIconMoon, 0xf6e7a8)

// The enumerators come from SONGTAO_PALETTE in its order and count up from 0: DeepGround is 0,
// EditGround 1, PaneGround 2. The table in Palette.cpp is expanded from the same list, so the
// value doubles as the index of the colour's row. One new X line therefore adds the enumerator,
// the table row and the @Name for style sheets together, and lines may be moved freely within the
// list because both expansions move with it. Giving an enumerator a value of its own, or adding
// one outside the list, would break that match.
enum class Colour {
// Keeps the name and drops the colour value; the comma left after the last enumerator is allowed.
// Each name must be a C++ identifier and occur once, or the enum does not compile, while two names
// may share one value. Names should keep to ASCII letters and digits: an underscore would compile
// here, but themed() ends a name at it and would look up only the part before it.
#define SONGTAO_COLOUR_NAME(name, rgb) name,
    // Every line of the list but the last ends in a backslash, which joins them into one macro.
    // The group headings inside it must therefore stay block comments: a line comment would
    // swallow all the entries joined after it.
    SONGTAO_PALETTE(SONGTAO_COLOUR_NAME)
#undef SONGTAO_COLOUR_NAME
};

// Looks the colour up by index, without a search, and returns it by value, so changing the result,
// its alpha for instance, leaves the palette as it was. The colour is fully opaque although the
// list gives no alpha: Warning, 0xf0c36a, comes back as red 240, green 195, blue 106 with alpha
// 255. The name must be one of the enumerators, since the index is not checked; a misspelt one
// does not compile, whereas a misspelt @Name in a style sheet is found only when themed() runs.
[[nodiscard]] QColor colour(Colour name);
// The style sheet with every @Name of the palette written as its "#rrggbb". A name the
// palette does not hold is a mistake in the program: it stops with a message.
[[nodiscard]] QString themed(const char* styleSheet);
