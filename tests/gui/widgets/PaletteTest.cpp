/*
 * Checks that @names in a style sheet are replaced by the palette's hex colours, that code asking
 * for the same colour gets the same value, and that an unknown name ends the process.
 */
#include "widgets/Palette.h"

#include <gtest/gtest.h>

TEST(Palette, StyleSheetNamesBecomeTheirColours)
{
    EXPECT_EQ(themed("QLabel { color: @Text; } QTreeWidget { background: @PageGround; border: 1px solid @Rule; }"),
        QStringLiteral("QLabel { color: #e8e8e8; } QTreeWidget { background: #161a20; border: 1px solid #2c323c; }"));
    // A name runs to the first character that is not a letter or digit.
    EXPECT_EQ(themed("stop:0 @Highlight, stop:1 @Accent);"), QStringLiteral("stop:0 #2f6fb3, stop:1 #4faef5);"));
}

TEST(Palette, TextWithoutNamesStaysAsItIs)
{
    const char* sheet = "QLabel#透明标签1 { color: white; font-size: 15px; }";
    EXPECT_EQ(themed(sheet), QString::fromUtf8(sheet));
}

TEST(Palette, CodeAndStyleSheetsGetTheSameColour)
{
    EXPECT_EQ(colour(Colour::Highlight), QColor(0x2f, 0x6f, 0xb3));
    // QColor::name() gives "#rrggbb", the form themed() puts in.
    EXPECT_EQ(colour(Colour::WindowGround).name(), themed("@WindowGround"));
    EXPECT_EQ(colour(Colour::AppIconMoon), QColor(0xf6, 0xe7, 0xa8));
}

TEST(PaletteDeathTest, ANameThePaletteDoesNotHoldStopsTheProgram)
{
    // This style runs the binary afresh for the dying statement, so the child does not depend on
    // threads already running here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH((void)themed("QLabel { color: @NoSuchColour; }"), "NoSuchColour");
}
