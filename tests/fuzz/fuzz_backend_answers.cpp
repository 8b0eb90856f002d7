// libFuzzer entry for the backend's answers: one answer body, with a status picked
// by the first byte, is given to every call of the client and also stored as the
// session it finds at start. Nothing the server sends may crash the app.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz_entries.h"
#include "support/manual_clock.h"
#include "social/backend_client.h"
#include "social/cloud_queries.h"
#include "support/recording_transport.h"

namespace pawlane::fuzz {

void backendAnswer(const std::uint8_t* data, std::size_t size) {
    static constexpr int STATUSES[] = {200, 201, 204, 400, 401, 403, 404, 406, 500, 502};
    if (size == 0) return;
    const int status = STATUSES[data[0] % std::size(STATUSES)];
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);

    const std::string uid = "AAAAAAAA-1111-4222-8333-444444444444";
    auto storage = std::make_shared<MemoryAuthStorage>();
    auto transport = std::make_shared<RecordingTransport>();
    transport->setFallback([&](const HttpRequest&) -> Result<HttpResponse> { return HttpResponse{status, {}, body}; });
    ManualClock clock(800'000'000.0);
    BackendClient::Options options;
    options.autoRefresh = false;
    BackendClient client(SocialConfig{"http://127.0.0.1:54321", "anon-key"}, storage, transport, clock, options);
    const std::string key = client.storageKey();
    storage->store(key, body);
    (void)client.nextAuthChange(std::chrono::milliseconds(0));

    (void)client.verifyEmailCode("ann@example.org", "123456");
    storage->store(client.verifierKey(), "verifier");
    (void)client.sessionFromUrl("pawlane://auth-callback?code=abc");
    (void)client.refreshIfNeeded();
    (void)fetchOwnProfile(client, uid);
    (void)fetchVisibleProfiles(client);
    (void)fetchFriendships(client);
    (void)fetchFriendPets(client, uid);
    (void)redeemFriendCode(client, "AB2CD3EF");
    (void)upsertPets(client, {CloudPet{}});
    (void)deletePet(client, uid);
    (void)deleteAccount(client);
    (void)client.signOut();
}

}  // namespace pawlane::fuzz

#ifdef PAWLANE_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pawlane::fuzz::backendAnswer(data, size);
    return 0;
}
#endif
