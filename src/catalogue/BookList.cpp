#include "catalogue/BookList.h"

#include "core/Gbk.h"

#include <QHeaderView>
#include <QTreeWidget>

namespace {
constexpr int RawBytesRole = Qt::UserRole + 1;
}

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
    list->header()->setStretchLastSection(false);
    list->setColumnWidth(ColumnTitle, 170);
    list->setColumnWidth(ColumnCount, 100);
    list->setColumnWidth(ColumnUpdate, 120);
    for (int column : { ColumnPlay, ColumnLink, ColumnCover }) {
        list->setColumnWidth(column, 0);
        list->setColumnHidden(column, true);
    }
    return list;
}

void setCellBytes(QTreeWidgetItem* item, int column, const std::string& gbk)
{
    item->setText(column, fromGbk(gbk));
    item->setData(column, RawBytesRole, QByteArray(gbk.data(), static_cast<qsizetype>(gbk.size())));
}

std::string cellBytes(const QTreeWidgetItem* item, int column)
{
    const QVariant raw = item->data(column, RawBytesRole);
    if (raw.isValid()) {
        const QByteArray bytes = raw.toByteArray();
        // A cell edited from the program after it was set keeps its bytes only while the text matches.
        if (fromGbk(std::string_view(bytes.constData(), bytes.size())) == item->text(column))
            return std::string(bytes.constData(), bytes.size());
    }
    return toGbk(item->text(column));
}

QTreeWidgetItem* appendBookEntry(QTreeWidget* list, const BookEntry& entry)
{
    auto* item = new QTreeWidgetItem(list);
    setCellBytes(item, ColumnTitle, entry.title);
    setCellBytes(item, ColumnCount, entry.count);
    setCellBytes(item, ColumnUpdate, entry.update);
    setCellBytes(item, ColumnPlay, entry.play);
    setCellBytes(item, ColumnLink, entry.bookPageAddress);
    setCellBytes(item, ColumnCover, entry.coverAddress);
    return item;
}
