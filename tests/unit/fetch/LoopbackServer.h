// A small web server on 127.0.0.1 for the fetch tests: routes by path, and keeps
// every request it received (method, target, headers, body) for the test to read.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class LoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    struct Seen {
        std::string method;
        std::string target;
        std::string body;
        httplib::Headers headers;

        [[nodiscard]] std::string header(const std::string& name) const
        {
            auto found = headers.find(name);
            return found == headers.end() ? std::string() : found->second;
        }
        [[nodiscard]] size_t headerCount(const std::string& name) const { return headers.count(name); }
    };

    LoopbackServer()
    {
        const Handler dispatch = [this](const httplib::Request& request, httplib::Response& response) {
            Handler handler;
            {
                std::lock_guard lock(m_mutex);
                m_seen.push_back({ request.method, request.target, request.body, request.headers });
                auto found = m_routes.find(request.path);
                if (found != m_routes.end())
                    handler = found->second;
            }
            if (handler)
                handler(request, response);
            else
                response.status = 404;
        };
        m_server.Get(".*", dispatch);
        m_server.Post(".*", dispatch);
        // Bound and listening from here on: connections wait in the backlog until the loop runs.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // A stop() that comes before the loop runs is lost, and the loop would then never end.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~LoopbackServer()
    {
        m_server.stop();
        m_thread.join();
    }

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] std::string address(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

    void route(const std::string& path, Handler handler)
    {
        std::lock_guard lock(m_mutex);
        m_routes[path] = std::move(handler);
    }
    void page(const std::string& path, const std::string& body, const std::string& type = "text/html")
    {
        route(path, [body, type](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, type.c_str());
        });
    }

    [[nodiscard]] std::vector<Seen> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    [[nodiscard]] Seen lastRequest() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen.empty() ? Seen {} : m_seen.back();
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_routes;
    std::vector<Seen> m_seen;
};

// A port on 127.0.0.1 that nothing listens on: bound once to learn a free number, then closed.
inline int closedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A flag a server handler waits on until the test releases it (or a generous limit passes,
// so a failing test ends instead of hanging).
class Gate {
public:
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_wake.notify_all();
    }
    bool wait(std::chrono::seconds limit = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_mutex);
        return m_wake.wait_for(lock, limit, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_open = false;
};
