// Signing out with a token that ran out while the computer slept: the other devices'
// sessions must end too, and this one is cleared in every case.
#include "client_support.h"

namespace pawlane::clienttest {
namespace {

class ClientSignOut : public ClientBackendTest {
protected:
  servertest::HttpResponse refresh(const std::string& token) {
    return http.send("POST", "/auth/v1/token?grant_type=refresh_token", Json{{"refresh_token", token}}.dump());
  }
};

TEST_F(ClientSignOut, AnExpiredTokenIsRenewedSoEveryDeviceIsSignedOut) {
  const std::string email = uniqueEmail("resumed");
  Json desktop = http.signIn(email);
  // The laptop's token is already out of date, as after a night asleep.
  http.config({{"access_token_ttl", 0}});
  SessionDir dir;
  auto laptop = makeClient(dir);
  ASSERT_FALSE(signIn(*laptop, email).empty());
  http.config({{"access_token_ttl", 3600}});

  EXPECT_TRUE(laptop->signOut());
  auto change = laptop->nextAuthChange(NO_WAIT);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->event, AuthEvent::signedOut);
  EXPECT_FALSE(laptop->session());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  auto other = refresh(desktop["refresh_token"]);
  EXPECT_EQ(other.status, 400) << other.body;
  EXPECT_EQ(other.json()["code"], 400);
}

TEST_F(ClientSignOut, ASessionTheServerAlreadyEndedIsStillClearedHere) {
  const std::string email = uniqueEmail("ended");
  http.config({{"access_token_ttl", 0}});
  SessionDir dir;
  auto laptop = makeClient(dir);
  ASSERT_FALSE(signIn(*laptop, email).empty());
  http.config({{"access_token_ttl", 3600}});
  // Another device signed out everywhere meanwhile: the laptop can neither renew nor sign out.
  Json desktop = http.signIn(email);
  ASSERT_EQ(http.send("POST", "/auth/v1/logout?scope=global", "", desktop["access_token"]).status, 204);

  laptop->signOut();
  EXPECT_FALSE(laptop->session());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  auto change = laptop->nextAuthChange(NO_WAIT);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->event, AuthEvent::signedOut);
}

}  // namespace
}  // namespace pawlane::clienttest
