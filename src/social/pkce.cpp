#include "social/pkce.h"

#include <sys/random.h>

#include <cerrno>

#include "base/base64.h"
#include "base/sha256.h"

namespace pawlane {

std::optional<std::string> newCodeVerifier() {
    char bytes[48];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        // The kernel's generator; blocks only until it has been seeded once after boot.
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        got += static_cast<std::size_t>(n);
    }
    return base64UrlEncode(std::string_view(bytes, sizeof bytes));
}

std::string codeChallenge(std::string_view verifier) {
    const auto digest = sha256(verifier);
    return base64UrlEncode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

}  // namespace pawlane
