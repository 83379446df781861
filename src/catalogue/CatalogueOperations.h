// What other parts may ask of the catalogue page: the book chosen in its list, the
// kind of content of its current tab, and a list of entries to show.
#pragma once

#include "catalogue/BookEntry.h"
#include "core/ContentKind.h"
#include "core/SharedState.h"

#include <vector>

class CatalogueOperations {
public:
    virtual ~CatalogueOperations() = default;
    // The current row of the current tab's list as GBK bytes; empty fields without one.
    [[nodiscard]] virtual BookRecord chosenBook() const = 0;
    [[nodiscard]] virtual ContentKind currentKind() const = 0;
    // Replaces the rows of the kind's list (超级列表框1 for novels, 超级列表框2 for
    // storytelling); the other kinds have no list and show nothing.
    virtual void showEntries(ContentKind kind, const std::vector<BookEntry>& entries) = 0;
};
