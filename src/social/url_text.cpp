#include "social/url_text.h"

#include <arpa/inet.h>

#include <cstdint>

namespace pawlane {

namespace {

constexpr std::size_t MAX_SCHEME_LENGTH = 40;

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string unescapeParam(std::string_view text) {
    // A "+" in a query means a space to the form encoders that build these links.
    std::string plus(text);
    for (auto& c : plus)
        if (c == '+') c = ' ';
    return percentDecode(plus);
}

void addParams(std::string_view text, std::map<std::string, std::string>& into) {
    while (!text.empty()) {
        const auto amp = text.find('&');
        const auto pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        const auto key = unescapeParam(pair.substr(0, eq));
        const auto value = eq == std::string_view::npos ? std::string{} : unescapeParam(pair.substr(eq + 1));
        into.emplace(key, value);  // the first occurrence stays
    }
}

bool validPort(std::string_view port) {
    // Empty means the scheme's default.
    std::uint32_t value = 0;
    for (char c : port) {
        if (!isDigit(c)) return false;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > 65535) return false;
    }
    return true;
}

// "[address]" or "[address%25zone]" at the start of `hostPort`: the host without
// the zone, and what follows "]".
std::optional<std::string> ipv6Host(std::string_view hostPort, std::string_view& rest) {
    const auto close = hostPort.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view address = hostPort.substr(1, close - 1);
    if (const auto zone = address.find('%'); zone != std::string_view::npos) {
        const auto id = address.substr(zone);
        if (id.size() < 4 || id.substr(0, 3) != "%25") return std::nullopt;
        for (char c : id.substr(3))
            if (!isAlpha(c) && !isDigit(c) && c != '-' && c != '.' && c != '_' && c != '~') return std::nullopt;
        address = address.substr(0, zone);
    }
    in6_addr parsed{};
    if (::inet_pton(AF_INET6, std::string(address).c_str(), &parsed) != 1) return std::nullopt;
    rest = hostPort.substr(close + 1);
    return "[" + std::string(address) + "]";
}

bool validHostName(std::string_view host) {
    if (host.empty()) return false;
    constexpr std::string_view forbidden = "/:#?!@{}[]\\$'\"^`*<>=;,+&()%";
    return host.find_first_of(forbidden) == std::string_view::npos;
}

}  // namespace

std::string percentEncode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::optional<ParsedUrl> parseUrl(std::string_view url) {
    for (char c : url) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F) return std::nullopt;
    }

    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )
    std::size_t i = 0;
    if (url.empty() || !isAlpha(url[0])) return std::nullopt;
    while (i < url.size() && (isAlpha(url[i]) || isDigit(url[i]) || url[i] == '+' || url[i] == '-' || url[i] == '.'))
        ++i;
    if (i >= url.size() || url[i] != ':' || i > MAX_SCHEME_LENGTH) return std::nullopt;
    ParsedUrl out;
    out.scheme = std::string(url.substr(0, i));
    for (auto& c : out.scheme)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::string_view rest = url.substr(i + 1);

    std::size_t slashes = 0;
    while (slashes < rest.size() && rest[slashes] == '/') ++slashes;
    if (slashes < 1 || slashes > 3) return std::nullopt;
    rest.remove_prefix(slashes);

    const auto authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
    if (const auto at = authority.find('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        std::string_view after;
        auto host = ipv6Host(authority, after);
        if (!host) return std::nullopt;
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
        }
        out.host = std::move(*host);
    } else {
        const auto colon = authority.find(':');
        if (colon != std::string_view::npos) port = authority.substr(colon + 1);
        const auto host = authority.substr(0, colon);
        if (!validHostName(host)) return std::nullopt;
        out.host = std::string(host);
    }
    if (!validPort(port)) return std::nullopt;

    const auto hash = rest.find('#');
    const auto beforeHash = rest.substr(0, hash);
    if (const auto question = beforeHash.find('?'); question != std::string_view::npos)
        addParams(beforeHash.substr(question + 1), out.params);
    if (hash != std::string_view::npos) addParams(rest.substr(hash + 1), out.params);
    return out;
}

std::string trimTrailingSlashes(std::string_view url) {
    while (!url.empty() && url.back() == '/') url.remove_suffix(1);
    return std::string(url);
}

}  // namespace pawlane
