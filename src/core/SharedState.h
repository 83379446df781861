// The program-wide values that the parts of the program share. One instance lives in
// the application object; pages get a reference to it.
#pragma once

#include "core/RegexEngine.h"
#include "core/SiteSettings.h"

#include <string>

enum class ListeningLine { Telecom, Netcom };

struct BookRecord {
    std::string title;
    std::string bookPageAddress;
    std::string coverAddress;
};

struct PendingFavouriteRecord {
    std::string name;
    std::string position;
    std::string bookPageAddress;
    std::string coverAddress;
};

struct SharedState {
    SiteSettings sites;
    // Catalogue paging (also the download catalogue's page counter).
    std::string CategoryAddress;
    int CurrentPage = 1;
    ListeningLine listeningLine = ListeningLine::Telecom;
    PendingFavouriteRecord PendingFavourite;
    RegexEngine SharedRegex;
};
