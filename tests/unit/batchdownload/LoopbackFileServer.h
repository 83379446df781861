// A small HTTP file server on 127.0.0.1 with switches for the ways a real server
// goes wrong during a download: ranges ignored or answered from the wrong place, a
// connection dropped or held after some bytes, no announced length, a status code.
// Each connection carries one request and is closed after the answer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackFileServer {
public:
    struct Faults {
        bool ignoreRange = false; // answer 200 with the whole file
        long long rangeShift = 0; // a 206 that starts this many bytes after the asked offset
        long long dropAfter = -1; // close the connection after this many body bytes
        long long holdAfter = -1; // stop after this many body bytes until release()
        bool noLength = false; // no Content-Length: the end of the connection ends the body
        int status = 0; // answer this status with a short body instead of the file
        std::string redirectTo; // answer 302 to this address
    };

    struct Request {
        std::string path;
        std::string range; // the Range header's value, empty when none
    };

    LoopbackFileServer();
    ~LoopbackFileServer();
    LoopbackFileServer(const LoopbackFileServer&) = delete;
    LoopbackFileServer& operator=(const LoopbackFileServer&) = delete;

    // Serves `body` at `path`; the body is shared, not copied per request.
    void addFile(const std::string& path, std::shared_ptr<const std::string> body);
    void setFaults(const Faults& faults);
    void release();

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] std::string address(const std::string& path) const;
    [[nodiscard]] std::vector<Request> requests() const;
    // Body bytes written out so far, over all answers.
    [[nodiscard]] long long bytesSent() const { return m_bytesSent.load(); }

    // Blocks serving until the process ends; for a server in a child process.
    void serveForever();

private:
    void acceptLoop();
    void serve(int connection);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping { false };
    std::atomic<long long> m_bytesSent { 0 };
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_isReleased = false;
    std::map<std::string, std::shared_ptr<const std::string>> m_files;
    Faults m_faults;
    std::vector<Request> m_requests;
    std::vector<std::thread> m_connections;
    std::vector<int> m_openSockets;
    std::thread m_acceptThread;
};
