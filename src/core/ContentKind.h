// The kind of content a tab of the catalogue page lists, numbered as its tabs.
// Novels and storytelling have a list of their own; the other tabs only choose
// how a book page is cut.
#pragma once

enum class ContentKind { Novels = 0, Storytelling = 1, Crosstalk = 2, LocalOpera = 3 };
