/*
 * Builds labels, buttons and fonts with their settings already applied. Each widget is a child of
 * the given parent, which deletes it, and its geometry is in the parent's coordinates.
 */
#include "widgets/Controls.h"

#include <QLabel>
#include <QPushButton>

QLabel* makeLabel(QWidget* parent, const QString& name, const QRect& geometry, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    // Without this, QLabel guesses the format, and text that looks like HTML would be rendered as
    // such.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QRect& geometry, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

QFont pixelFont(int pixels, bool bold)
{
    QFont font;
    // Pixels, not points, so the size does not vary with the screen's DPI; it must be above 0.
    font.setPixelSize(pixels);
    // Only a bold font says so: an unset weight still follows the widget's parent.
    if (bold)
        font.setBold(true);
    return font;
}
