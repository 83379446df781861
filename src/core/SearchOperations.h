// What other parts may ask of the search page: which kind of content to search in.
#pragma once

// The kind boxes 选择框1 … 选择框7, numbered as they are.
enum class SearchKind { AudioNovels = 1, Storytelling, Crosstalk, LocalOpera, NurseryRhymes, Humanities, Jokes };

class SearchOperations {
public:
    virtual ~SearchOperations() = default;
    // The same as a click on the kind's box: ticks it and clears the others; no search starts.
    virtual void chooseKind(SearchKind kind) = 0;
};
