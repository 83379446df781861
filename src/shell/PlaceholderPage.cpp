/*
 * Fills a fixed rectangle with a dark background and a centred heading.
 */
#include "shell/PlaceholderPage.h"

#include <QLabel>

PlaceholderPage::PlaceholderPage(const QString& objectName, const QString& heading, const QRect& geometry,
    QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    setGeometry(geometry);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("PlaceholderPage { background: #11151b; } QLabel { color: #dfe6ee; }"));
    // The page owns the label and deletes it; its coordinates are relative to the page.
    auto* title = new QLabel(heading, this);
    title->setGeometry(0, 0, geometry.width(), geometry.height());
    title->setAlignment(Qt::AlignCenter);
}
