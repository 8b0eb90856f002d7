// Answers and stored sessions nested far too deep, or not JSON at all: every
// reader fails the way it fails for unreadable input, and none of them crashes.
#include <functional>

#include "client_fixture.h"
#include "base/json.h"
#include "social/cloud_queries.h"

using namespace pawlane;
using namespace pawlane::test;
using nlohmann::json;

namespace {

std::string deepArrays(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

std::string deepObjects(int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += R"({"a":)";
    return s + "1" + std::string(levels, '}');
}

// A session answer that is fine but for what its user object holds.
std::string sessionWithUserMeta(const std::string& meta, double expiresAt) {
    return R"({"access_token":"a","token_type":"bearer","expires_in":3600,"expires_at":)" +
           std::to_string(static_cast<long long>(expiresAt)) + R"(,"refresh_token":"r","user":{"id":")" + UID +
           R"(","meta":)" + meta + "}}";
}

struct Body {
    const char* name;
    int status;
    std::string text;
    SocialError::Kind kind;
};

template <class R>
std::optional<SocialError> errorOf(const R& r) {
    if (r) return std::nullopt;
    return r.error();
}

}  // namespace

class HostileAnswers : public ClientTest {};

TEST_F(HostileAnswers, EveryAnswerTooDeepOrMalformedFailsWithoutACrash) {
    const double later = unixNow(clock) + 3600;
    const std::vector<Body> bodies = {
        {"200,000 nested arrays", 200, deepArrays(200000), SocialError::Kind::decoding},
        {"100,000 nested objects", 200, deepObjects(100000), SocialError::Kind::decoding},
        {"session whose user nests 200,000 levels", 200, sessionWithUserMeta(deepArrays(200000), later),
         SocialError::Kind::decoding},
        {"one level past the limit", 200, sessionWithUserMeta(deepArrays(kMaxJsonDepth - 1), later),
         SocialError::Kind::decoding},
        {"cut off", 200, R"([{"id":)", SocialError::Kind::decoding},
        {"not JSON", 200, "<html>", SocialError::Kind::decoding},
        {"error answer nested 200,000 levels", 400, deepArrays(200000), SocialError::Kind::server},
    };
    using Call = std::function<std::optional<SocialError>(BackendClient&)>;
    const std::vector<std::pair<const char*, Call>> calls = {
        {"verify e-mail code", [](BackendClient& c) { return errorOf(c.verifyEmailCode("ann@example.org", "123456")); }},
        {"PKCE exchange",
         [this](BackendClient& c) {
             storage->store(VERIFIER_KEY, "v");
             return errorOf(c.sessionFromUrl("pawlane://auth-callback?code=abc"));
         }},
        {"own profile", [](BackendClient& c) { return errorOf(fetchOwnProfile(c, UID)); }},
        {"visible profiles", [](BackendClient& c) { return errorOf(fetchVisibleProfiles(c)); }},
        {"friendships", [](BackendClient& c) { return errorOf(fetchFriendships(c)); }},
        {"friends' pets", [](BackendClient& c) { return errorOf(fetchFriendPets(c, UID)); }},
        {"redeem friend code", [](BackendClient& c) { return errorOf(redeemFriendCode(c, "AB2CD3EF")); }},
        {"upload pets", [](BackendClient& c) { return errorOf(upsertPets(c, {CloudPet{}})); }},
        {"delete pet", [](BackendClient& c) { return errorOf(deletePet(c, UID)); }},
        {"delete account", [](BackendClient& c) { return errorOf(deleteAccount(c)); }},
    };
    for (const auto& [callName, call] : calls) {
        for (const auto& body : bodies) {
            SCOPED_TRACE(std::string(callName) + ", " + body.name);
            storage = std::make_shared<MemoryAuthStorage>();
            transport = std::make_shared<RecordingTransport>();
            start();
            nextChange();
            transport->respond(body.status, body.text);
            const auto error = call(*client);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind, body.kind);
            if (body.kind == SocialError::Kind::server) {
                EXPECT_EQ(error->description, "The server answered with status 400.");
            }
            EXPECT_FALSE(client->session());
            EXPECT_FALSE(storage->retrieve(SESSION_KEY));
            EXPECT_TRUE(noMoreChanges());
        }
    }
}

TEST_F(HostileAnswers, RefreshAnswerTooDeepKeepsTheStoredSessionForALaterTry) {
    const double now = unixNow(clock);
    storage->store(SESSION_KEY, sessionJson("a", "r", now - 10).dump());
    transport->respond(200, sessionWithUserMeta(deepArrays(200000), now + 3600));
    start();
    const auto first = nextChange();
    EXPECT_EQ(first.event, AuthEvent::initialSession);
    EXPECT_FALSE(first.session);
    ASSERT_TRUE(storage->retrieve(SESSION_KEY));
    EXPECT_EQ(json::parse(*storage->retrieve(SESSION_KEY))["refresh_token"], "r");
}

TEST_F(HostileAnswers, StoredSessionTooDeepOrDamagedIsNoSession) {
    const double later = unixNow(clock) + 3600;
    const std::vector<std::pair<const char*, std::string>> stored = {
        {"user nested 200,000 levels", sessionWithUserMeta(deepArrays(200000), later)},
        {"user one level past the limit", sessionWithUserMeta(deepObjects(kMaxJsonDepth - 1), later)},
        {"200,000 nested arrays", deepArrays(200000)},
        {"cut off", sessionWithUserMeta("[", later)},
    };
    for (const auto& [name, text] : stored) {
        SCOPED_TRACE(name);
        storage = std::make_shared<MemoryAuthStorage>();
        transport = std::make_shared<RecordingTransport>();
        storage->store(SESSION_KEY, text);
        start();
        const auto first = nextChange();
        EXPECT_EQ(first.event, AuthEvent::initialSession);
        EXPECT_FALSE(first.session);
        EXPECT_TRUE(transport->requests().empty());
        // Dropped, so the next launch starts signed out instead of failing again.
        EXPECT_FALSE(storage->retrieve(SESSION_KEY));
    }
    // Just inside the limit is an ordinary session.
    storage = std::make_shared<MemoryAuthStorage>();
    storage->store(SESSION_KEY, sessionWithUserMeta(deepArrays(kMaxJsonDepth - 2), later));
    start();
    const auto first = nextChange();
    ASSERT_TRUE(first.session);
    EXPECT_EQ(first.session->userId, UID_UPPER);
}
