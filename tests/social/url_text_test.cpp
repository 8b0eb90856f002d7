#include "social/url_text.h"

#include <gtest/gtest.h>

#include "social/social_config.h"

using namespace pawlane;

namespace {

using Params = std::map<std::string, std::string>;

struct UrlCase {
    const char* url;
    std::optional<ParsedUrl> expected;  // nothing: unparsable
};

ParsedUrl url(std::string scheme, std::string host, Params params = {}) {
    return {std::move(scheme), std::move(host), std::move(params)};
}

}  // namespace

TEST(UrlText, ParsesCallbackAndBaseUrls) {
    const UrlCase cases[] = {
        {"https://abc.supabase.co", url("https", "abc.supabase.co")},
        {"http://127.0.0.1:54321/rest/v1/", url("http", "127.0.0.1")},
        {"HTTPS://Host.Example.org", url("https", "Host.Example.org")},
        {"http://u:p@host/p", url("http", "host")},
        {"http://[::1]:5", url("http", "[::1]")},
        {"http://[fe80::1%25eth0]/", url("http", "[fe80::1]")},
        {"https:/a.b", url("https", "a.b")},  // one to three slashes, like libcurl
        {"https:///a.b", url("https", "a.b")},
        {"http://a:65535", url("http", "a")},
        {"http://a:", url("http", "a")},
        {"http://x.example/%C3%A9", url("http", "x.example")},
        {"pawlane://auth-callback?code=abc", url("pawlane", "auth-callback", {{"code", "abc"}})},
        // Query and fragment both count; the query wins; "+" and %XX are decoded,
        // a "%" without two hex digits stays; a bare key has an empty value.
        {"pawlane://auth-callback?error=a+b&code=1#code=2&error_description=Link%20expired&x",
         url("pawlane", "auth-callback", {{"error", "a b"}, {"code", "1"}, {"error_description", "Link expired"}, {"x", ""}})},
        {"pawlane://cb?a=%zz&b=%41%&&=v#f=1#2", url("pawlane", "cb", {{"a", "%zz"}, {"b", "A%"}, {"", "v"}, {"f", "1#2"}})},
        {"pawlane://cb?a=1&a=2", url("pawlane", "cb", {{"a", "1"}})},

        {"", std::nullopt},
        {"not a url", std::nullopt},
        {"::nope", std::nullopt},
        {"https:a.b", std::nullopt},     // no slash
        {"https:////a.b", std::nullopt},  // four
        {"mailto:x@y", std::nullopt},
        {"http://", std::nullopt},
        {"http://:80", std::nullopt},
        {"pawlane://?code=1", std::nullopt},
        {"http://a:99999", std::nullopt},
        {"http://a:8x", std::nullopt},
        {"http://a:+80", std::nullopt},
        {"http://a b", std::nullopt},
        {"http://x/?q=a b", std::nullopt},
        {"http://x/\x01", std::nullopt},
        {"http://x/\x7f", std::nullopt},
        {"http://a!b", std::nullopt},
        {"http://a\"b", std::nullopt},
        {"http://a%41b", std::nullopt},
        {"http://a@b@c", std::nullopt},
        {"http://[::1", std::nullopt},
        {"http://[zz]", std::nullopt},
        {"http://[::1]x", std::nullopt},
        {"http://[fe80::1%eth0]/", std::nullopt},
        {"ht_tp://x", std::nullopt},
        {"1http://x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto parsed = parseUrl(c.url);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (!parsed) continue;
        EXPECT_EQ(parsed->scheme, c.expected->scheme);
        EXPECT_EQ(parsed->host, c.expected->host);
        EXPECT_EQ(parsed->params, c.expected->params);
    }
}

TEST(UrlText, BaseUrlMustBeHttpOrHttps) {
    EXPECT_TRUE(isUsableBaseUrl("https://abc.supabase.co"));
    EXPECT_TRUE(isUsableBaseUrl("HTTP://localhost:54321/"));
    EXPECT_FALSE(isUsableBaseUrl("ftp://abc.supabase.co"));
    EXPECT_FALSE(isUsableBaseUrl("pawlane://auth-callback"));
    EXPECT_FALSE(isUsableBaseUrl("https://"));
    EXPECT_FALSE(isUsableBaseUrl("abc.supabase.co"));
}

TEST(UrlText, PercentEncodingKeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(percentEncode("a b+c&d=e/f?g~h-i_j.k*l'()!"), "a%20b%2Bc%26d%3De%2Ff%3Fg~h-i_j.k%2Al%27%28%29%21");
    EXPECT_EQ(percentEncode("\xc3\xa9\x01\xff"), "%C3%A9%01%FF");
    EXPECT_EQ(percentEncode(std::string("\0x", 2)), "%00x");
    EXPECT_EQ(percentEncode(""), "");
    EXPECT_EQ(percentDecode("a%20b%2fc%2Fd"), "a b/c/d");
    EXPECT_EQ(percentDecode("%zz%4%4g%"), "%zz%4%4g%");
    EXPECT_EQ(percentDecode("%00x"), std::string("\0x", 2));
}
