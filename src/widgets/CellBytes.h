// A list cell that shows text cut from a GBK page keeps the page's bytes beside the
// decoded text, so that an address or name read back is byte for byte what was cut,
// never the result of a round trip through decoding.
#pragma once

#include <Qt>

#include <string>

class QTreeWidgetItem;

// The item data role under which a cell keeps its bytes.
inline constexpr int RawBytesRole = Qt::UserRole + 1;

// Shows the bytes decoded in the cell and keeps the bytes themselves.
void setCellBytes(QTreeWidgetItem* item, int column, const std::string& gbk);
// The bytes the cell was filled from, or its text encoded back where it has none or
// its text was changed since.
[[nodiscard]] std::string cellBytes(const QTreeWidgetItem* item, int column);
