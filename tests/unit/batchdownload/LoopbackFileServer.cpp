/*
 * Serves HTTP requests from an in-memory map of files, with one thread accepting and one more for
 * each connection. The constructor binds the socket and starts accepting, so files and faults can
 * be added while the server is already running. A connection thread reads a request head, records
 * it, takes its own copy of the faults and a share of the body under m_mutex, and then answers
 * without holding the lock. The same mutex guards the thread and socket lists that the destructor
 * uses to end and join everything.
 */
#include "LoopbackFileServer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// send() may take only part of the data, so this loops until everything is handed over.
// MSG_NOSIGNAL matters because clients hang up early: a write to a closed connection then returns
// an error instead of killing the process with SIGPIPE.
bool sendAll(int socket, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t sent = ::send(socket, data, length, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    // The unsigned char parameter is needed because tolower is undefined for negative char values.
    // The length does not change, so offsets found in the lowered text also hold in the original.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

} // namespace

LoopbackFileServer::LoopbackFileServer()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in where {};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    where.sin_port = 0;
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&where), sizeof where);
    ::listen(m_listener, 16);
    // Port 0 lets the system pick a free port, so several servers can run side by side.
    // getsockname reads back the number that address() puts into its links.
    socklen_t length = sizeof where;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&where), &length);
    m_port = ntohs(where.sin_port);
    // Started last, because the loop uses m_listener at once.
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

LoopbackFileServer::~LoopbackFileServer()
{
    // Set before release() and before the listener is closed: a held connection that wakes up, or
    // an accept() that fails, must already see the flag to leave its loop.
    m_stopping = true;
    release();
    ::shutdown(m_listener, SHUT_RDWR);
    ::close(m_listener);
    // The accept thread ends first, so no connection can be added after the lists are taken below.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m_mutex);
        for (int socket : m_openSockets)
            ::shutdown(socket, SHUT_RDWR);
        // The threads are moved out and joined without the lock, since serve() needs m_mutex to
        // finish and would otherwise deadlock with this join.
        connections.swap(m_connections);
    }
    for (std::thread& connection : connections)
        connection.join();
}

void LoopbackFileServer::addFile(const std::string& path, std::shared_ptr<const std::string> body)
{
    std::lock_guard lock(m_mutex);
    m_files[path] = std::move(body);
}

void LoopbackFileServer::setFaults(const Faults& faults)
{
    std::lock_guard lock(m_mutex);
    m_faults = faults;
    // New faults arm the hold again, so an earlier release() does not let later downloads run
    // through. Requests already being answered keep the copy they took.
    m_isReleased = false;
}

void LoopbackFileServer::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_isReleased = true;
    }
    m_released.notify_all();
}

std::string LoopbackFileServer::address(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<LoopbackFileServer::Request> LoopbackFileServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LoopbackFileServer::serveForever()
{
    if (m_acceptThread.joinable())
        m_acceptThread.join();
}

void LoopbackFileServer::acceptLoop()
{
    while (!m_stopping) {
        const int connection = ::accept(m_listener, nullptr, nullptr);
        if (connection < 0) {
            if (m_stopping)
                return;
            continue;
        }
        // The lock covers both lists, so the new thread cannot remove its socket before it has
        // been entered. Finished threads stay in m_connections until the destructor joins them.
        std::lock_guard lock(m_mutex);
        m_openSockets.push_back(connection);
        m_connections.emplace_back([this, connection] { serve(connection); });
    }
}

void LoopbackFileServer::serve(int connection)
{
    std::string head;
    char buffer[4096];
    // Reads until the blank line that ends the head. The size limit stops a client that never
    // sends one.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        head.append(buffer, static_cast<size_t>(got));
    }

    Request request;
    // The path lies between the first two spaces: in "GET /a.zip HTTP/1.1" they are at 3 and 10,
    // giving "/a.zip". A query string stays part of the path and of the lookup.
    const size_t pathStart = head.find(' ');
    const size_t pathEnd = pathStart == std::string::npos ? pathStart : head.find(' ', pathStart + 1);
    if (pathEnd != std::string::npos)
        request.path = head.substr(pathStart + 1, pathEnd - pathStart - 1);
    const std::string lowerHead = lowerCase(head);
    // Header names are case-insensitive, so the search runs on the lowered head. The leading line
    // break keeps the match at the start of a line, and the whole pattern is 8 bytes long.
    const size_t rangeAt = lowerHead.find("\r\nrange:");
    if (rangeAt != std::string::npos) {
        size_t valueAt = rangeAt + 8;
        while (valueAt < head.size() && head[valueAt] == ' ')
            ++valueAt;
        request.range = head.substr(valueAt, head.find("\r\n", valueAt) - valueAt);
    }

    Faults faults;
    std::shared_ptr<const std::string> body;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        faults = m_faults;
        const auto file = m_files.find(request.path);
        if (file != m_files.end())
            body = file->second;
    }

    std::string answer;
    long long from = 0;
    long long length = 0;
    if (!faults.redirectTo.empty()) {
        answer = "HTTP/1.1 302 Found\r\nLocation: " + faults.redirectTo + "\r\nContent-Length: 0\r\n";
    } else if (faults.status != 0 || !body) {
        // An unknown path gives 404 even when another status is set. This answer is complete in
        // itself, and clearing it afterwards skips the common headers and the body.
        const int status = body ? faults.status : 404;
        answer = "HTTP/1.1 " + std::to_string(status) + " Refused\r\nContent-Length: 9\r\n\r\nrefused\r\n";
        sendAll(connection, answer.data(), answer.size());
        answer.clear();
    } else {
        const long long size = static_cast<long long>(body->size());
        long long asked = -1;
        // Only the start of the range is read, so "bytes=400-499" is answered from 400 to the end
        // of the file. A suffix range such as "bytes=-500" parses as negative and gets the whole
        // file.
        if (request.range.rfind("bytes=", 0) == 0)
            asked = std::atoll(request.range.c_str() + 6);
        if (asked < 0 || faults.ignoreRange) {
            answer = "HTTP/1.1 200 OK\r\n";
            length = size;
        } else if (asked + faults.rangeShift >= size) {
            answer = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + std::to_string(size)
                + "\r\nContent-Length: 0\r\n";
        } else {
            // With 1000 bytes, an asked offset of 400 and a shift of 10, the answer is "bytes
            // 410-999/1000" with 590 bytes. The header tells the shifted start, so a client can
            // notice it.
            from = asked + faults.rangeShift;
            length = size - from;
            answer = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(from) + "-"
                + std::to_string(size - 1) + "/" + std::to_string(size) + "\r\n";
        }
        if (answer.find("Content-Length") == std::string::npos && !faults.noLength)
            answer += "Content-Length: " + std::to_string(length) + "\r\n";
    }
    if (!answer.empty()) {
        answer += "Content-Type: application/zip\r\nAccept-Ranges: bytes\r\nConnection: close\r\n\r\n";
        if (sendAll(connection, answer.data(), answer.size()) && body && length > 0) {
            long long sent = 0;
            long long limit = length;
            // Content-Length still announces the full length, so the client sees a body that ends
            // too early.
            if (faults.dropAfter >= 0)
                limit = std::min(limit, faults.dropAfter);
            const long long holdAt = faults.holdAfter >= 0 ? std::min(faults.holdAfter, limit) : -1;
            constexpr long long slice = 1 << 20;
            while (sent < limit && !m_stopping) {
                long long piece = std::min(slice, limit - sent);
                // Pieces are cut so that sent lands exactly on holdAt. Holding a 3 MiB body at 1.5
                // MiB sends 1 MiB and 0.5 MiB, waits, then sends 1 MiB and 0.5 MiB.
                if (holdAt >= 0 && sent < holdAt)
                    piece = std::min(piece, holdAt - sent);
                if (!sendAll(connection, body->data() + from + sent, static_cast<size_t>(piece)))
                    break;
                sent += piece;
                m_bytesSent += piece;
                if (sent == holdAt) {
                    std::unique_lock lock(m_mutex);
                    // The wait gives up m_mutex, so other connections go on. If release() came
                    // first, the predicate is already true and nothing is held.
                    m_released.wait(lock, [this] { return m_isReleased; });
                }
            }
        }
    }
    ::shutdown(connection, SHUT_WR);
    // Let the client read to the end before the socket goes away.
    while (::recv(connection, buffer, sizeof buffer, 0) > 0) { }
    {
        std::lock_guard lock(m_mutex);
        // Removed before close(), because the system may reuse the number at once and the
        // destructor would then shut down a stranger's socket.
        m_openSockets.erase(std::remove(m_openSockets.begin(), m_openSockets.end(), connection), m_openSockets.end());
    }
    ::close(connection);
}
