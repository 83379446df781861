// One episode of a book, as its book page lists it: GBK bytes as cut from the page. The
// book page parsers cut it, the player page's play list shows it, and the listening
// session plays it; each book's list of them is kept once, by the session.
#pragma once

#include <string>

struct Episode {
    // The row's number as the play list shows it, counted from 1; 0 before it is shown.
    int number = 0;
    std::string name;
    std::string address; // the episode's page
};
