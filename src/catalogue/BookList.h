// The two book lists of the catalogue page share one layout: six columns, the last
// three hidden. Cells keep the page's GBK bytes beside the decoded text so that an
// address read back is byte for byte what was cut.
#pragma once

#include "catalogue/BookEntry.h"
#include "widgets/CellBytes.h"

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

enum BookColumn { ColumnTitle = 0, ColumnCount, ColumnUpdate, ColumnPlay, ColumnLink, ColumnCover };

[[nodiscard]] QTreeWidget* makeBookList(QWidget* parent, const char* objectName);
// Appends one row with the entry's cells.
QTreeWidgetItem* appendBookEntry(QTreeWidget* list, const BookEntry& entry);
