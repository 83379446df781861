// A page that holds its designed place in the main window with a heading until its
// own controls are built.
#pragma once

#include <QWidget>

class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString& objectName, const QString& heading, const QRect& geometry, QWidget* parent);
};
