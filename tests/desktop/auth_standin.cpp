// A stand-in for the backend on loopback, for the sign-in window's desktop test:
//   auth_standin     prints "ready <port>", then "request <method> <target> <body>"
//                    for each request, and answers each with 200 and {}.
// The end of input (or "quit") ends it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// One request read whole (headers, then Content-Length bytes of body).
std::string readRequest(int fd) {
    std::string in;
    char buffer[4096];
    std::size_t wanted = std::string::npos;
    for (;;) {
        const auto end = in.find("\r\n\r\n");
        if (end != std::string::npos && wanted == std::string::npos) {
            std::size_t length = 0;
            const auto at = in.find("Content-Length:");
            const auto lower = in.find("content-length:");
            const auto found = at != std::string::npos ? at : lower;
            if (found != std::string::npos && found < end) length = std::strtoul(in.c_str() + found + 15, nullptr, 10);
            wanted = end + 4 + length;
        }
        if (wanted != std::string::npos && in.size() >= wanted) return in;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return in;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return in;
        in.append(buffer, std::size_t(n));
    }
}

}  // namespace

int main() {
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(server, 8) != 0 ||
        getsockname(server, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 3;
    std::printf("ready %d\n", ntohs(address.sin_port));
    std::fflush(stdout);

    pollfd fds[2] = {{0, POLLIN, 0}, {server, POLLIN, 0}};
    std::string pendingInput;
    for (;;) {
        if (poll(fds, 2, -1) < 0) return 5;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t n = read(0, buffer, sizeof buffer);
            if (n <= 0) return 0;
            pendingInput.append(buffer, std::size_t(n));
            if (pendingInput.find("quit\n") != std::string::npos) return 0;
        }
        if (!(fds[1].revents & POLLIN)) continue;
        const int client = accept(server, nullptr, nullptr);
        if (client < 0) continue;
        const std::string request = readRequest(client);
        const auto headersEnd = request.find("\r\n\r\n");
        const auto lineEnd = request.find("\r\n");
        const std::string line = request.substr(0, lineEnd);
        const std::string body = headersEnd == std::string::npos ? "" : request.substr(headersEnd + 4);
        const auto space = line.rfind(' ');  // before the HTTP version
        std::printf("request %s %s\n", line.substr(0, space).c_str(), body.c_str());
        std::fflush(stdout);
        const std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
        (void)!write(client, answer.data(), answer.size());
        close(client);
    }
}
