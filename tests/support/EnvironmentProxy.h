// A proxy named by the environment, as a desktop session may set one: a port on
// 127.0.0.1 that counts the connections made to it and answers none of them, and
// the variables libcurl reads pointing at it while an object of this kind lives.
#pragma once

#include <atomic>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class EnvironmentProxy {
public:
    EnvironmentProxy()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where {};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&where), sizeof where);
        ::listen(m_listener, 16);
        socklen_t length = sizeof where;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&where), &length);
        m_port = ntohs(where.sin_port);
        m_thread = std::thread([this] { acceptLoop(); });

        const std::string address = "http://127.0.0.1:" + std::to_string(m_port);
        for (const char* name : { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy" })
            setVariable(name, address);
        // An exception for loopback would let every test pass without the proxy ever being asked.
        for (const char* name : { "no_proxy", "NO_PROXY" })
            setVariable(name, std::nullopt);
    }

    ~EnvironmentProxy()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        m_stopping = true;
        m_thread.join();
        ::close(m_listener);
    }

    EnvironmentProxy(const EnvironmentProxy&) = delete;
    EnvironmentProxy& operator=(const EnvironmentProxy&) = delete;

    [[nodiscard]] int port() const { return m_port; }
    // Connections accepted so far.
    [[nodiscard]] int connections() const { return m_connections.load(); }

private:
    void setVariable(const std::string& name, const std::optional<std::string>& value)
    {
        const char* old = std::getenv(name.c_str());
        m_saved.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }

    void acceptLoop()
    {
        while (!m_stopping) {
            pollfd p { m_listener, POLLIN, 0 };
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int connection = ::accept(m_listener, nullptr, nullptr);
            if (connection >= 0) {
                ++m_connections;
                ::close(connection);
            }
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping { false };
    std::atomic<int> m_connections { 0 };
    std::thread m_thread;
    std::map<std::string, std::optional<std::string>> m_saved;
};
