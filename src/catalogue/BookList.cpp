/*
 * Builds the six-column tree widget for books and fills its rows; both functions address cells
 * through the BookColumn values, so the order of the header labels has to match that enum.
 */
#include "catalogue/BookList.h"

#include <QHeaderView>
#include <QTreeWidget>

QTreeWidget* makeBookList(QWidget* parent, const char* objectName)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QString::fromUtf8(objectName));
    list->setGeometry(164, 52, 514, 335);
    list->setColumnCount(6);
    list->setHeaderLabels({ QStringLiteral("名称"), QStringLiteral("集数"), QStringLiteral("更新日期"),
        QStringLiteral("播放"), QStringLiteral("连接"), QStringLiteral("图片") });
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    // A stretched last section would widen the update column beyond the 120 pixels set below.
    list->header()->setStretchLastSection(false);
    list->setColumnWidth(ColumnTitle, 170);
    list->setColumnWidth(ColumnCount, 100);
    list->setColumnWidth(ColumnUpdate, 120);
    // These columns carry data for reading back, not for display, so they are hidden as well as
    // narrowed to zero.
    for (int column : { ColumnPlay, ColumnLink, ColumnCover }) {
        list->setColumnWidth(column, 0);
        list->setColumnHidden(column, true);
    }
    return list;
}

QTreeWidgetItem* appendBookEntry(QTreeWidget* list, const BookEntry& entry)
{
    // Constructing the item with the list as parent appends it and gives the list ownership.
    auto* item = new QTreeWidgetItem(list);
    setCellBytes(item, ColumnTitle, entry.title);
    setCellBytes(item, ColumnCount, entry.count);
    setCellBytes(item, ColumnUpdate, entry.update);
    setCellBytes(item, ColumnPlay, entry.play);
    setCellBytes(item, ColumnLink, entry.bookPageAddress);
    setCellBytes(item, ColumnCover, entry.coverAddress);
    return item;
}
