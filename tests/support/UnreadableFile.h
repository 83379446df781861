// A user's file that exists but cannot be read. The tests often run as root, who reads
// any file whatever its mode, so the part of a test that must meet the unreadable file
// runs in a child process as an unprivileged user.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Writes bytes to path and makes it unreadable (and unwritable) for everyone but root;
// its folder stays open to all, so a careless save could still rename over it.
inline void layUnreadableFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
    ::chmod(path.c_str(), 0);
    ::chmod(std::filesystem::path(path).parent_path().c_str(), 0777);
}

// Runs step where the file laid above cannot be read: in this process when it is not
// root's, else in a child that has dropped to the user "nobody". True when step did.
inline bool runWhereUnreadable(const std::function<bool()>& step)
{
    if (::geteuid() != 0)
        return step();
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        ::_exit(step() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
