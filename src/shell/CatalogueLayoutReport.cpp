/*
 * Reads the live geometry of the catalogue page and writes it as one line of text. Every rectangle
 * goes through placeText, so frame, headers and buttons share one coordinate system and can be
 * compared directly.
 */
#include "shell/CatalogueLayoutReport.h"

#include "catalogue/CataloguePage.h"

#include <QPushButton>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>

namespace {

QString placeText(const QWidget* widget, const QRect& rect)
{
    const QPoint at = widget->mapTo(widget->window(), rect.topLeft());
    return QStringLiteral("%1,%2,%3,%4").arg(at.x()).arg(at.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

QString describeCatalogueLayout(const CataloguePage& page)
{
    // Without this frame the whole report is an empty string, not a partial line.
    const auto* frame = page.findChild<QWidget*>(QStringLiteral("外形框1"));
    const QTabBar* bar = page.tabs()->tabBar();
    if (!frame)
        return {};

    QStringList headers;
    for (int tab = 0; tab < bar->count(); ++tab)
        headers << placeText(bar, bar->tabRect(tab)) + QLatin1Char(',')
                + QString::number(bar->fontMetrics().horizontalAdvance(bar->tabText(tab)));

    QStringList buttons;
    const QString prefix = QStringLiteral("超级按钮");
    // The search includes nested widgets and keeps their tree order, so buttons are not sorted by
    // number. A button named with the prefix and 12 is written as "12:X,Y,W,H".
    for (const QPushButton* button : page.tabs()->currentWidget()->findChildren<QPushButton*>()) {
        if (button->objectName().startsWith(prefix))
            buttons << button->objectName().mid(prefix.size()) + QLatin1Char(':') + placeText(button, button->rect());
    }
    return QStringLiteral("frame=%1 headers=%2 buttons=%3")
        .arg(placeText(frame, frame->rect()), headers.join(QLatin1Char('/')), buttons.join(QLatin1Char('/')));
}
