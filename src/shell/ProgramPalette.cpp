#include "shell/ProgramPalette.h"

QPalette programPalette()
{
    const QColor window(0x11, 0x15, 0x1b);
    const QColor text(0xe8, 0xe8, 0xe8);
    QPalette palette(window);
    palette.setColor(QPalette::WindowText, QColor(0xdf, 0xe6, 0xee));
    palette.setColor(QPalette::Base, QColor(0x1f, 0x25, 0x2e));
    palette.setColor(QPalette::AlternateBase, QColor(0x1d, 0x22, 0x2a));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x22, 0x28, 0x31));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Light, QColor(0x6b, 0x77, 0x87));
    palette.setColor(QPalette::Midlight, QColor(0x4a, 0x54, 0x62));
    palette.setColor(QPalette::Mid, QColor(0x1b, 0x20, 0x28));
    palette.setColor(QPalette::Dark, QColor(0x5a, 0x64, 0x72));
    palette.setColor(QPalette::Shadow, QColor(0x2c, 0x32, 0x3c));
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xb3));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x8f, 0xc8, 0xf7));
    palette.setColor(QPalette::ToolTipBase, QColor(0x1b, 0x20, 0x28));
    palette.setColor(QPalette::ToolTipText, QColor(0xdf, 0xe6, 0xee));
    palette.setColor(QPalette::PlaceholderText, QColor(0x8d, 0x98, 0xa6));
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, QColor(0x6b, 0x74, 0x80));
    return palette;
}
