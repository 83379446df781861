// What the book flows show on the player page: the chosen book, its cover and
// introduction and its episodes, and where the listener stopped in it.
#pragma once

#include "core/Episode.h"

#include <optional>
#include <string>
#include <vector>

class PlayerOperations {
public:
    // One row of the play list, GBK bytes as cut from the book page.
    using Episode = ::Episode;

    virtual ~PlayerOperations() = default;
    // 透明标签1: the book's title followed by "介绍:".
    virtual void showBookTitle(const std::string& titleGbk) = 0;
    // 图片框1: image bytes as the cover request returned them.
    virtual void showCover(const std::string& imageBytes) = 0;
    // Empties the play list; the book that played keeps its place first.
    virtual void clearEpisodes() = 0;
    // The book's introduction (kept as it was when none is given) and its episodes,
    // numbered from 1, after the rows the play list holds (none after clearEpisodes).
    virtual void showBook(const std::optional<std::string>& introductionGbk, const std::vector<Episode>& episodes) = 0;
    // Selects a row; a row outside the list selects nothing.
    virtual void selectEpisode(int row) = 0;
    // The play list is filled: see PlayerPage::bookOpened.
    virtual void bookOpened(std::optional<int> chosenRow) = 0;
    [[nodiscard]] virtual bool offersToContinue() const = 0;
    // "继续播放": the episode reached, from where the listener stopped.
    virtual void continueWhereStopped() = 0;
};
