// A wave clip generator and a small HTTP server on 127.0.0.1 that serves clips and
// remembers the paths asked for, for the player's tests.
#pragma once

#include <httplib.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A quiet 440 Hz tone, mono 16-bit PCM at 8000 Hz, as a complete wave file.
inline std::string makeToneWave(double seconds)
{
    constexpr int rate = 8000;
    // The fraction of a frame is cut off. One second gives 8000 frames of two bytes each, so 16000
    // bytes of sound.
    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::string data;
    data.reserve(frames * 2);
    for (uint32_t n = 0; n < frames; ++n) {
        const auto value = static_cast<int16_t>(3000 * std::sin(2 * M_PI * 440 * n / rate));
        data.push_back(static_cast<char>(value & 0xff));
        data.push_back(static_cast<char>((value >> 8) & 0xff));
    }
    auto le32 = [](uint32_t v) {
        return std::string { static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
            static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff) };
    };
    auto le16 = [](uint16_t v) { return std::string { static_cast<char>(v & 0xff), static_cast<char>(v >> 8) }; };
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of header follow it, then
    // the sound. One second gives 16036 in a file of 16044 bytes.
    std::string wave = "RIFF" + le32(36 + static_cast<uint32_t>(data.size())) + "WAVE";
    wave += "fmt " + le32(16) + le16(1) + le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16);
    wave += "data" + le32(static_cast<uint32_t>(data.size())) + data;
    return wave;
}

// Requests are answered on the library's threads while the test reads the list of paths from its
// own, so m_paths is touched only under m_mutex.
class WaveServer {
public:
    WaveServer()
    {
        // Noted (path and query) when the request arrives, before it is answered.
        m_server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
            std::lock_guard lock(m_mutex);
            m_paths.push_back(request.target);
            // Unhandled lets the normal routes go on and answer; a path with no route gets the
            // library's 404 and is noted all the same.
            return httplib::Server::HandlerResponse::Unhandled;
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() has no effect on a server that is not running yet, so the destructor's join()
        // could wait forever if the constructor returned earlier.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~WaveServer()
    {
        m_server.stop();
        m_thread.join();
    }

    void serve(const std::string& path, std::string body, const std::string& type = "audio/wav")
    {
        // The library reads path as a regular expression. The handler owns the body and hands out
        // a copy for each request.
        m_server.Get(path, [body = std::move(body), type](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, type);
        });
    }

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] std::string address(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    [[nodiscard]] std::vector<std::string> paths() const
    {
        std::lock_guard lock(m_mutex);
        return m_paths;
    }
    [[nodiscard]] int requestsFor(const std::string& path) const
    {
        // Compares the whole target: after a request for /a.wav?x=1, asking for /a.wav counts
        // nothing.
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (const auto& p : m_paths)
            n += p == path;
        return n;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_paths;
};

// A port on 127.0.0.1 on which nothing listens any more: bound once, then closed.
inline int closedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname() then writes the number picked into
    // address, in network byte order.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}
