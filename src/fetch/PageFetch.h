// Blocking request of one resource by address. The transfer runs on a worker thread
// while the caller waits in a local event loop, so the window keeps working; what may
// run inside that wait, and what a caller must expect afterwards, is in fetch/Transfer.h.
// Returns the body bytes; empty when the session, connection or request cannot be opened.
#pragma once

#include <string>

struct PageFetchAddressParts {
    std::string host; // lower case
    int port = 80;
    std::string path; // from the first "/" after the host, query included; "/" when none
};

[[nodiscard]] PageFetchAddressParts pageFetchAddressParts(const std::string& address);

// Every argument after the first is optional (nullptr = not given), as the callers
// of the program pass only the address. `method` is normalised in place ("POST" in
// any case stays as written, anything else becomes "GET"); `headerText` gets the
// default header lines appended.
std::string PageFetch(const std::string& address, std::string* method = nullptr, const std::string* proxy = nullptr,
    std::string* headerText = nullptr, const std::string* body = nullptr, std::string* rawResponseHeaders = nullptr);
