// Sockets for the tests' own small servers and clients on 127.0.0.1: the
// same few calls over POSIX sockets and over Winsock (the Windows tests run
// under Wine, whose sockets share the machine's loopback).
#pragma once

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <cstddef>
#include <cstdint>

namespace lanyi::testing {

#if defined(_WIN32)
using Socket = SOCKET;
inline const Socket kNoSocket = INVALID_SOCKET;
constexpr int kNoSigPipe = 0;
// Winsock wants starting once per process.
inline bool sockets_ready() {
    static const bool ready = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}
inline void close_socket(Socket s) { ::closesocket(s); }
inline int poll_sockets(pollfd* fds, std::size_t count, int milliseconds) {
    return ::WSAPoll(fds, static_cast<ULONG>(count), milliseconds);
}
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
constexpr int kNoSigPipe = MSG_NOSIGNAL;
inline bool sockets_ready() { return true; }
inline void close_socket(Socket s) { ::close(s); }
inline int poll_sockets(pollfd* fds, std::size_t count, int milliseconds) {
    return ::poll(fds, static_cast<nfds_t>(count), milliseconds);
}
#endif

inline long send_bytes(Socket s, const char* data, std::size_t size) {
    return static_cast<long>(::send(s, data, static_cast<int>(size), kNoSigPipe));
}
inline long receive_bytes(Socket s, char* data, std::size_t size) {
    return static_cast<long>(::recv(s, data, static_cast<int>(size), 0));
}

// Whether `s` has something to read (or was closed) within `milliseconds`.
inline bool readable(Socket s, int milliseconds) {
    pollfd p{s, POLLIN, 0};
    return poll_sockets(&p, 1, milliseconds) > 0;
}

// A connection to 127.0.0.1:port; kNoSocket when refused.
inline Socket connect_to_loopback(int port) {
    if (!sockets_ready()) return kNoSocket;
    const Socket s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s == kNoSocket) return s;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close_socket(s);
        return kNoSocket;
    }
    return s;
}

// Aborts a connection with a TCP reset when it is closed.
inline void reset_on_close(Socket s) {
    linger abort_on_close{1, 0};
    ::setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort_on_close), sizeof abort_on_close);
}

}  // namespace lanyi::testing
