#pragma once
// URL pieces: percent-encoding and reading the backend's base URL and callback
// URLs. Own code rather than libcurl's, which is loaded only for a request.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pawlane {

// Percent-encodes everything but the RFC 3986 unreserved characters.
std::string percentEncode(std::string_view text);
// Decodes every "%" with two hex digits after it; any other "%" stays as it is.
std::string percentDecode(std::string_view text);

struct ParsedUrl {
    std::string scheme;  // lower case
    std::string host;    // as written; an IPv6 address keeps its brackets
    // Parameters of the query and of the fragment, decoded; the query wins on a clash.
    std::map<std::string, std::string> params;
};

// "scheme:" then one to three slashes and an authority with a host; any scheme is
// accepted (the callback uses "pawlane"). Nothing for unparsable text: spaces or
// control characters anywhere, no host, a host character no resolver takes, a
// port that is not a number up to 65535.
std::optional<ParsedUrl> parseUrl(std::string_view url);

// The base URL without trailing slashes, so paths can be appended.
std::string trimTrailingSlashes(std::string_view url);

}  // namespace pawlane
