// What the background fetch was last asked for, and pages handed to a parser as the
// fetch hands them.
#pragma once

#include "core/PageTask.h"
#include "fetch/FetchTask.h"

#include <optional>
#include <string>

// The address of the newest request; empty before the first.
inline std::string requestedAddress(const FetchTask& fetchTask)
{
    return fetchTask.newestRequest() ? fetchTask.newestRequest()->address : std::string();
}

inline std::optional<PageTask> requestedTask(const FetchTask& fetchTask)
{
    if (!fetchTask.newestRequest())
        return std::nullopt;
    return fetchTask.newestRequest()->task;
}

inline FetchedPage fetchedPage(PageTask task, std::string text, std::string address = {})
{
    return { std::move(address), task, std::move(text) };
}
