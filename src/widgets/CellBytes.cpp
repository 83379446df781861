#include "widgets/CellBytes.h"

#include "core/Gbk.h"

#include <QTreeWidgetItem>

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
