// The words of the maker's news page, without the page: its text and the addresses its
// links name, and nothing that would make the program load anything (pictures, style
// sheets, frames, scripts).
#pragma once

#include <QString>

#include <vector>

struct NewsRun {
    QString text;
    // The href of the link the text lies in, entities decoded, as the page wrote it;
    // empty outside a link.
    QString link;

    bool operator==(const NewsRun&) const = default;
};

// The text a reader sees, in order: tags dropped, script, style, title and frame
// content left out, entities decoded, every run of blanks and line breaks (block tags
// included) one space, no space at either end. Neighbouring pieces of text with the
// same link make one run.
[[nodiscard]] std::vector<NewsRun> newsPageText(const QString& html);
