// The plain controls every page is built from: a label or a push button with its
// design name and designed place, and a font sized in pixels as the designs are.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// Texts on labels are shown as they are, never as markup: many come from web pages.
QLabel* makeLabel(QWidget* parent, const QString& name, const QRect& geometry, const QString& text = {});
QPushButton* makeButton(QWidget* parent, const QString& name, const QRect& geometry, const QString& text);
[[nodiscard]] QFont pixelFont(int pixels, bool bold = false);
