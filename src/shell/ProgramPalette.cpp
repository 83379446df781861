/*
 * Builds the program's QPalette by seeding it from the window colour and then replacing roles one
 * by one with entries of the shared Colour table or plain white.
 */
#include "shell/ProgramPalette.h"

#include "widgets/Palette.h"

QPalette programPalette()
{
    const QColor window = colour(Colour::WindowGround);
    const QColor text = colour(Colour::Text);
    // This constructor sets Window and works out the other roles from the one colour. Window is
    // not set again below, so it keeps this value.
    QPalette palette(window);
    palette.setColor(QPalette::WindowText, colour(Colour::WindowText));
    palette.setColor(QPalette::Base, colour(Colour::BaseGround));
    palette.setColor(QPalette::AlternateBase, colour(Colour::CatalogueAlternateRow));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, colour(Colour::ButtonGround));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, colour(Colour::Light));
    palette.setColor(QPalette::Midlight, colour(Colour::Midlight));
    palette.setColor(QPalette::Mid, colour(Colour::TabGround));
    palette.setColor(QPalette::Dark, colour(Colour::Dark));
    palette.setColor(QPalette::Shadow, colour(Colour::Rule));
    palette.setColor(QPalette::Highlight, colour(Colour::Highlight));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, colour(Colour::LinkText));
    palette.setColor(QPalette::ToolTipBase, colour(Colour::TabGround));
    palette.setColor(QPalette::ToolTipText, colour(Colour::WindowText));
    palette.setColor(QPalette::PlaceholderText, colour(Colour::DimText));
    // The calls above name no colour group and so write all three; these Disabled entries have to
    // come after them or they would be overwritten.
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, colour(Colour::DisabledText));
    return palette;
}
