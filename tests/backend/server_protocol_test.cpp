// Answers of the dev gateway that clients read beyond the status: version headers, rate
// limits, single-object and counted responses, and the current PostgREST error codes.
#include "server_support.h"

namespace pawlane::servertest {
namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class ServerProtocol : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(http.base().empty()) << "no gateway in PAWLANE_BACKEND_ENV";
    saved = http.config(Json::object()).json();
  }
  void TearDown() override { http.config(saved); }

  HttpResponse auth(const std::string& path, const Json& body) {
    return http.send("POST", "/auth/v1" + path, body.dump(), "", {"X-Supabase-Api-Version: 2024-01-01"});
  }

  // `count` pets of a new user, with ids ending in 1..count; returns the session.
  Json userWithPets(int count) {
    Json session = http.signIn(uniqueEmail("pets"));
    Json pets = Json::array();
    std::string owner = upper(session["user"]["id"]);
    for (int i = 1; i <= count; ++i)
      pets.push_back({{"id", owner.substr(0, 24) + std::string(11, '0') + std::to_string(i)},
                      {"owner_id", owner}, {"name", "P" + std::to_string(i)}, {"design", Json::object()},
                      {"schema_version", 1}});
    EXPECT_EQ(http.send("POST", "/rest/v1/pets", pets.dump(), session["access_token"]).status, 201);
    return session;
  }

  Http http;
  Json saved;
};

TEST_F(ServerProtocol, AuthAnswersNameTheirApiVersion) {
  auto ok = auth("/otp", {{"email", uniqueEmail("version")}});
  EXPECT_EQ(ok.header("x-supabase-api-version"), "2024-01-01");
  auto failed = auth("/verify", {{"type", "email"}, {"email", "nobody@example.com"}, {"token", "000000"}});
  EXPECT_EQ(failed.header("x-supabase-api-version"), "2024-01-01");
  EXPECT_EQ(failed.json()["code"], "otp_expired");
  EXPECT_EQ(http.send("GET", "/rest/v1/profiles").header("x-supabase-api-version"), "");
}

TEST_F(ServerProtocol, CodeChecksAndMailsAreRateLimited) {
  http.config({{"verify_rate_limit", 5}, {"email_send_interval", 60}});
  const std::string email = uniqueEmail("limited");
  ASSERT_EQ(auth("/otp", {{"email", email}}).status, 200);
  const std::string code = http.mailbox(email)["code"];
  auto again = auth("/otp", {{"email", email}});
  EXPECT_EQ(again.status, 429);
  EXPECT_EQ(again.json()["code"], "over_email_send_rate_limit");
  EXPECT_NE(again.json()["message"].get<std::string>().find("after"), std::string::npos);

  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(auth("/verify", {{"type", "email"}, {"email", email}, {"token", code == "000000" ? "111111" : "000000"}})
                  .status,
              403);
  // Past the limit even the right code is turned away.
  auto limited = auth("/verify", {{"type", "email"}, {"email", email}, {"token", code}});
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.json()["code"], "over_request_rate_limit");
  auto old = http.send("POST", "/auth/v1/verify", Json{{"type", "email"}, {"email", email}, {"token", code}}.dump());
  EXPECT_EQ(old.json()["error_code"], "over_request_rate_limit");
  EXPECT_EQ(old.json()["code"], 429);
}

TEST_F(ServerProtocol, SingleObjectRequestsNeedExactlyOneRow) {
  Json me = userWithPets(2);
  const std::string token = me["access_token"], owner = upper(me["user"]["id"]);
  const std::vector<std::string> object = {"Accept: application/vnd.pgrst.object+json",
                                           "Prefer: return=representation"};

  auto none = http.send("GET", "/rest/v1/pets?select=*&name=eq.Nobody", "", token, object);
  EXPECT_EQ(none.status, 406);
  EXPECT_EQ(none.json(), (Json{{"code", "PGRST116"}, {"details", "The result contains 0 rows"}, {"hint", nullptr},
                               {"message", "Cannot coerce the result to a single JSON object"}}));

  // Two rows deleted as one object: refused, and nothing is deleted.
  auto both = http.send("DELETE", "/rest/v1/pets?owner_id=eq." + owner, "", token, object);
  EXPECT_EQ(both.status, 406);
  EXPECT_EQ(both.json()["details"], "The result contains 2 rows");
  auto one = http.send("DELETE", "/rest/v1/pets?name=eq.P1", "", token, object);
  EXPECT_EQ(one.status, 200);
  EXPECT_TRUE(one.json().is_object());
  EXPECT_EQ(one.json()["name"], "P1");

  Json pets = Json::array();
  for (const char* suffix : {"7", "8"})
    pets.push_back({{"id", owner.substr(0, 24) + std::string(11, '0') + suffix}, {"owner_id", owner},
                    {"name", "New"}, {"design", Json::object()}, {"schema_version", 1}});
  EXPECT_EQ(http.send("POST", "/rest/v1/pets", pets.dump(), token, object).status, 406);
  auto inserted = http.send("POST", "/rest/v1/pets", pets[0].dump(), token, object);
  EXPECT_EQ(inserted.status, 201);
  EXPECT_EQ(inserted.json()["name"], "New");
  EXPECT_EQ(http.send("GET", "/rest/v1/pets?select=id&name=eq.New", "", token).json().size(), 1u);
}

TEST_F(ServerProtocol, ExactCountsGivePartialContentWithTheOffset) {
  Json me = userWithPets(5);
  const std::string token = me["access_token"];
  const std::string mine = "/rest/v1/pets?select=id&owner_id=eq." + upper(me["user"]["id"]) + "&order=id.asc";
  auto page = http.send("GET", mine + "&limit=2&offset=1", "", token, {"Prefer: count=exact"});
  EXPECT_EQ(page.status, 206);
  EXPECT_EQ(page.header("content-range"), "1-2/5");
  auto all = http.send("GET", mine, "", token, {"Prefer: count=exact"});
  EXPECT_EQ(all.status, 200);
  EXPECT_EQ(all.header("content-range"), "0-4/5");
  auto uncounted = http.send("GET", mine + "&offset=3", "", token);
  EXPECT_EQ(uncounted.status, 200);
  EXPECT_EQ(uncounted.header("content-range"), "3-4/*");
  auto beyond = http.send("GET", mine + "&offset=9", "", token, {"Prefer: count=exact"});
  EXPECT_EQ(beyond.status, 416);
  EXPECT_EQ(beyond.json()["code"], "PGRST103");
}

TEST_F(ServerProtocol, RefusedCallersAreChallengedAsPostgrestDoes) {
  Json me = http.signIn(uniqueEmail("challenge"));
  const std::string token = me["access_token"];
  http.config({{"access_token_ttl", 0}});
  const std::string expired = http.signIn(uniqueEmail("challenge"))["access_token"];
  http.config({{"access_token_ttl", 3600}});
  std::string forged = token;
  forged.back() = forged.back() == 'A' ? 'B' : 'A';

  struct Case {
    const char* what;
    std::string method, path, body, bearer;
    long status;
    std::string challenge;  // "" when the answer has none
  };
  const Case cases[] = {
      {"expired token", "GET", "/rest/v1/profiles?select=id", "", expired, 401,
       R"(Bearer error="invalid_token", error_description="JWT expired")"},
      {"forged token", "GET", "/rest/v1/profiles?select=id", "", forged, 401,
       R"(Bearer error="invalid_token", error_description="JWSError JWSInvalidSignature")"},
      {"anonymous, no grant", "GET", "/rest/v1/profiles?select=id", "", "", 401, "Bearer"},
      {"anonymous function call", "POST", "/rest/v1/rpc/delete_account", "{}", "", 401, "Bearer"},
      {"signed in, no grant", "POST", "/rest/v1/profiles", R"({"display_name":"X"})", token, 403, ""},
      {"signed in, allowed", "GET", "/rest/v1/profiles?select=id", "", token, 200, ""},
  };
  for (const Case& c : cases) {
    auto r = http.send(c.method, c.path, c.body, c.bearer);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.header("www-authenticate"), c.challenge) << c.what;
  }
}

TEST_F(ServerProtocol, HonouredPreferencesAreNamedInPreferenceApplied) {
  Json me = userWithPets(3);
  const std::string token = me["access_token"], owner = upper(me["user"]["id"]);
  const std::string mine = "/rest/v1/pets?owner_id=eq." + owner;
  auto pet = [&](int n, const std::string& name) {
    return Json{{"id", owner.substr(0, 24) + std::string(11, '0') + std::to_string(n)}, {"owner_id", owner},
                {"name", name}, {"design", Json::object()}, {"schema_version", 1}}
        .dump();
  };
  struct Case {
    const char* what;
    std::string method, path, body;
    std::vector<std::string> prefer;
    long status;
    std::string applied;  // "" when the answer names none
  };
  const Case cases[] = {
      {"upsert", "POST", "/rest/v1/pets", pet(1, "Merged"), {"Prefer: resolution=merge-duplicates,return=representation"},
       200, "resolution=merge-duplicates, return=representation"},
      {"upsert, spaced and reordered", "POST", "/rest/v1/pets", pet(1, "Again"),
       {"Prefer: return=minimal ,  resolution=merge-duplicates"}, 200, "resolution=merge-duplicates, return=minimal"},
      {"insert ignoring duplicates", "POST", "/rest/v1/pets", pet(2, "Kept"), {"Prefer: resolution=ignore-duplicates"},
       201, "resolution=ignore-duplicates"},
      {"plain insert", "POST", "/rest/v1/pets", pet(4, "Fourth"), {}, 201, ""},
      {"unhonoured ones left out", "POST", "/rest/v1/pets", pet(5, "Fifth"),
       {"Prefer: missing=default, handling=lenient, tx=rollback, count=exact, return=representation"}, 201,
       "return=representation"},
      {"the first of a kind wins", "PATCH", mine + "&name=eq.Fifth", R"({"name":"Renamed"})",
       {"Prefer: return=minimal", "Prefer: return=representation"}, 204, "return=minimal"},
      {"update", "PATCH", mine + "&name=eq.Renamed", R"({"name":"Fifth"})", {"Prefer: return=representation"}, 200,
       "return=representation"},
      {"delete", "DELETE", mine + "&name=eq.Fifth", "", {"Prefer: return=minimal"}, 204, "return=minimal"},
      {"exact count", "GET", mine + "&select=id", "", {"Prefer: count=exact"}, 200, "count=exact"},
      {"estimated count", "GET", mine + "&select=id", "", {"Prefer: count=estimated"}, 200, ""},
      {"function", "POST", "/rest/v1/rpc/redeem_friend_code", R"({"code":"NOPE"})", {"Prefer: count=exact"}, 400, ""},
      {"refused write", "POST", "/rest/v1/pets", R"({"colour":"red"})",
       {"Prefer: resolution=merge-duplicates,return=representation"}, 400, ""},
  };
  for (const Case& c : cases) {
    auto r = http.send(c.method, c.path, c.body, token, c.prefer);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    EXPECT_EQ(r.header("preference-applied"), c.applied) << c.what;
  }
  EXPECT_EQ(http.send("GET", mine + "&select=name&order=name", "", token).json(),
            (Json{{{"name", "Again"}}, {{"name", "Fourth"}}, {{"name", "P2"}}, {{"name", "P3"}}}))
      << "only what was asked for was written";
}

TEST_F(ServerProtocol, ErrorsUseTheCurrentPostgrestCodes) {
  Json me = http.signIn(uniqueEmail("codes"));
  const std::string token = me["access_token"];
  auto table = http.send("GET", "/rest/v1/no_such_table", "", token);
  EXPECT_EQ(table.status, 404);
  EXPECT_EQ(table.json()["message"], "Could not find the table 'public.no_such_table' in the schema cache");
  auto column = http.send("POST", "/rest/v1/pets", R"({"id":"00000000-0000-4000-8000-000000000000","colour":"red"})",
                          token);
  EXPECT_EQ(column.status, 400);
  EXPECT_EQ(column.json()["code"], "PGRST204");
  EXPECT_EQ(column.json()["message"], "Could not find the 'colour' column of 'pets' in the schema cache");

  for (const char* path : {"/rest/v1/pets?select=colour", "/rest/v1/pets?colour=eq.red", "/rest/v1/pets?order=colour"}) {
    auto unknown = http.send("GET", path, "", token);
    EXPECT_EQ(unknown.status, 400) << path;
    EXPECT_EQ(unknown.json()["code"], "42703") << path;
    EXPECT_EQ(unknown.json()["message"], "column pets.colour does not exist") << path;
  }

  for (const char* method : {"PATCH", "PUT", "DELETE"}) {
    auto r = http.send(method, "/rest/v1/rpc/delete_account", "{}", token);
    EXPECT_EQ(r.status, 405) << method;
    EXPECT_EQ(r.json()["code"], "PGRST101") << method;
    EXPECT_EQ(r.json()["message"], std::string("Cannot use the ") + method + " method on RPC");
  }
  // GET runs read-only: a function that writes is refused, and the account stays.
  auto get = http.send("GET", "/rest/v1/rpc/delete_account", "", token);
  EXPECT_EQ(get.status, 405);
  EXPECT_EQ(get.json()["code"], "25006");
  EXPECT_EQ(http.send("GET", "/auth/v1/user", "", token).status, 200);

  auto path = http.send("GET", "/rest/v1/pets/extra", "", token);
  EXPECT_EQ(path.status, 404);
  EXPECT_FALSE(path.body.empty());
}

}  // namespace
}  // namespace pawlane::servertest
