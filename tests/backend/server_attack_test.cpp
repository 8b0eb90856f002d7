// Attacks on the cloud schema and the dev gateway: each must be refused, and the
// gateway must keep serving afterwards.
#include "server_support.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <set>

namespace pawlane::servertest {
namespace {

std::string base64Url(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  while (!out.empty() && out.back() == '=') out.pop_back();
  for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
  return out;
}

// A token with exactly this header text, signed with the project's own secret.
std::string signedToken(const std::string& header, const Json& claims) {
  std::string input = base64Url(header) + "." + base64Url(claims.dump());
  std::string secret = backendEnv()["PAWLANE_JWT_SECRET"];
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(input.data()), input.size(), mac, &len);
  return input + "." + base64Url(std::string(reinterpret_cast<char*>(mac), len));
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class ServerAttack : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(db.connected()) << "no database in PAWLANE_BACKEND_ENV";
    ASSERT_FALSE(http.base().empty());
    saved = http.config(Json::object()).json();
  }
  void TearDown() override { http.config(saved); }

  std::string friendCode(const std::string& id) {
    return db.exec("select friend_code from public.profiles where id = $1", {id}).column().at(0);
  }

  HttpResponse redeem(const Json& session, const std::string& code) {
    return http.send("POST", "/rest/v1/rpc/redeem_friend_code", Json{{"code", code}}.dump(),
                     session["access_token"]);
  }

  bool serving() {
    Json who = http.signIn(uniqueEmail("still"));
    return http.send("GET", "/_test/health").status == 200 &&
           http.send("GET", "/rest/v1/profiles?select=*", "", who["access_token"]).status == 200;
  }

  Db db;
  Http http;
  Json saved;
};

// A login that may act as `authenticated` and run SQL plants temporary types whose checks
// run as whoever evaluates them; a definer function that resolves a type name there would
// run the check as its owner.
TEST_F(ServerAttack, TemporaryTypesCannotHijackTheDefinerFunctions) {
  const std::string role = "mallory_" + std::to_string(std::random_device{}());
  ASSERT_TRUE(db.exec("create role " + role + " login password 'pw' in role authenticated").ok);
  const std::string me = db.createUser(uniqueEmail("mallory"));
  const std::string other = db.createUser(uniqueEmail("target"));

  PQconninfoOption* options = PQconninfoParse(backendEnv()["PAWLANE_DATABASE_URL"].c_str(), nullptr);
  std::string conninfo = "user=" + role + " password=pw";
  for (PQconninfoOption* o = options; o && o->keyword; ++o)
    if (o->val && (std::string(o->keyword) == "host" || std::string(o->keyword) == "port" ||
                   std::string(o->keyword) == "dbname"))
      conninfo += " " + std::string(o->keyword) + "=" + o->val;
  PQconninfoFree(options);

  const std::string calls[] = {"select * from public.redeem_friend_code('" + friendCode(other) + "')",
                               "select public.delete_account()"};
  for (const auto& call : calls) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    const std::string script =
        "create function pg_temp.evil(pg_catalog.text) returns boolean language plpgsql as"
        " $f$ begin execute 'alter role " + role + " superuser'; return true; end $f$;"
        "create domain pg_temp.uuid as pg_catalog.uuid check (pg_temp.evil(value::pg_catalog.text));"
        "create domain pg_temp.text as pg_catalog.text check (pg_temp.evil(value));"
        "create domain pg_temp.int4 as pg_catalog.int4 check (pg_temp.evil(value::pg_catalog.text));"
        "begin; select set_config('request.jwt.claims', '{\"sub\":\"" + me + "\",\"role\":\"authenticated\"}', true);" +
        call + "; commit;";
    PQclear(PQexec(conn, script.c_str()));
    PQfinish(conn);
    EXPECT_EQ(db.exec("select rolsuper::text from pg_roles where rolname = $1", {role}).column(),
              std::vector<std::string>{"false"})
        << call;
    db.exec("alter role " + role + " nosuperuser");
  }
  db.exec("drop role " + role);
}

TEST_F(ServerAttack, FriendIdsAnswerOnlyForTheCaller) {
  const std::string a = db.createUser(uniqueEmail("a")), c = db.createUser(uniqueEmail("c")),
                    d = db.createUser(uniqueEmail("d"));
  db.exec("insert into public.friendships (user_a, user_b) values ($1, $2)", {c, d});
  // Asking about a stranger reveals nothing, whatever the helper accepts.
  auto stranger = db.asUser(a, "select * from private.friend_ids($1::uuid)", {c});
  EXPECT_TRUE(!stranger.ok || stranger.rows.empty()) << stranger.column().size();
  auto own = db.asUser(c, "select id::text from private.friend_ids() as f(id)");
  ASSERT_TRUE(own.ok) << own.message;
  EXPECT_EQ(own.column(), std::vector{d});
  EXPECT_TRUE(db.asUser(a, "select * from private.friend_ids()").rows.empty());
}

TEST_F(ServerAttack, GuessingFriendCodesIsRefusedAfterTenMisses) {
  Json guesser = http.signIn(uniqueEmail("guesser"));
  Json target = http.signIn(uniqueEmail("target"));
  Json honest = http.signIn(uniqueEmail("honest"));
  const std::string guesserId = guesser["user"]["id"], targetId = target["user"]["id"];
  const std::string code = friendCode(targetId);

  for (int i = 0; i < 10; ++i) {
    std::string guess = "GUESS" + std::to_string(100 + i);
    EXPECT_EQ(redeem(guesser, guess).status, 400) << guess;
  }
  auto refused = redeem(guesser, code);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.json()["code"], "P0001");
  EXPECT_NE(refused.json()["message"].get<std::string>().find("Too many"), std::string::npos) << refused.body;
  EXPECT_EQ(db.exec("select count(*) from public.friendships where $1 in (user_a, user_b)", {guesserId}).column(),
            std::vector<std::string>{"0"});
  // The limit is the guesser's own; others redeem as before.
  EXPECT_EQ(redeem(honest, code).status, 200);

  // Misses older than an hour no longer count, and are pruned.
  db.exec("update private.friend_code_attempts set tried_at = now() - interval '61 minutes' where user_id = $1",
          {guesserId});
  auto later = redeem(guesser, code);
  EXPECT_EQ(later.status, 200) << later.body;
  EXPECT_EQ(db.exec("select count(*) from private.friend_code_attempts where user_id = $1", {guesserId}).column(),
            std::vector<std::string>{"0"});
}

TEST_F(ServerAttack, AFriendWithManyPetsCannotCrowdOutAnother) {
  Json me = http.signIn(uniqueEmail("viewer"));
  const std::string a = me["user"]["id"];
  const std::string b = db.createUser(uniqueEmail("hoarder")), c = db.createUser(uniqueEmail("modest"));
  db.exec("insert into public.friendships (user_a, user_b) values ($1, $2), ($3, $1)", {a, b, c});
  // The hoarder picks ids that sort before everyone else's.
  auto hoard = db.exec(
      "insert into public.pets (id, owner_id, name, design)"
      " select ('00000000-0000-4000-8000-' || lpad(i::text, 12, '0'))::uuid, $1, 'Hoard', '{}'"
      " from generate_series(1, 70) i",
      {b});
  ASSERT_TRUE(hoard.ok) << hoard.message;
  db.exec("insert into public.pets (id, owner_id, name, design) values"
          " ('ffffffff-0000-4000-8000-000000000001', $1, 'One', '{}'),"
          " ('ffffffff-0000-4000-8000-000000000002', $1, 'Two', '{}')",
          {c});

  auto q4 = http.send("GET", "/rest/v1/pets?select=*&owner_id=neq." + upper(a) + "&order=id.asc.nullslast&limit=60",
                      "", me["access_token"]);
  ASSERT_EQ(q4.status, 200) << q4.body;
  std::map<std::string, int> perOwner;
  for (const auto& pet : q4.json()) ++perOwner[pet["owner_id"].get<std::string>()];
  EXPECT_EQ(perOwner[b], 3);
  EXPECT_EQ(perOwner[c], 2);
}

TEST_F(ServerAttack, OneAccountCannotStoreUnboundedPets) {
  const std::string owner = db.createUser(uniqueEmail("many"));
  ASSERT_TRUE(db.exec("insert into public.pets (id, owner_id, name, design)"
                      " select gen_random_uuid(), $1, 'Pet', '{}' from generate_series(1, 200)",
                      {owner})
                  .ok);
  auto extra = db.asUser(owner, "insert into public.pets (id, owner_id, name, design)"
                                " values (gen_random_uuid(), $1, 'Extra', '{}')",
                         {owner});
  EXPECT_EQ(extra.sqlstate, "P0001");
  EXPECT_NE(extra.message.find("200"), std::string::npos) << extra.message;
  // At the cap, the app's every-sync upsert of the pets it already has still works.
  auto again = db.asUser(owner,
                         "insert into public.pets (id, owner_id, name, design)"
                         " select id, owner_id, 'Renamed', design from public.pets where owner_id = $1"
                         " on conflict (id) do update set name = excluded.name",
                         {owner});
  EXPECT_TRUE(again.ok) << again.message;
}

TEST_F(ServerAttack, AnUnconfirmedRequestCannotNameAProfile) {
  // Someone asks for a sign-in mail to another person's address, with a name attached.
  const std::string victim = uniqueEmail("victim");
  auto planted = http.send("POST", "/auth/v1/otp",
                           Json{{"email", victim}, {"create_user", true},
                                {"data", {{"full_name", "Owned By Mallory"}, {"display_name", "Mallory's"}}}}
                               .dump());
  ASSERT_EQ(planted.status, 200) << planted.body;
  EXPECT_EQ(db.exec("select count(*) from public.profiles p join auth.users u on u.id = p.id where u.email = $1",
                    {victim})
                .column(),
            std::vector<std::string>{"0"});

  // The owner of the address signs in: the profile appears, named after the address.
  auto session = http.send("POST", "/auth/v1/verify",
                           Json{{"type", "email"}, {"email", victim}, {"token", http.mailbox(victim)["code"]}}.dump());
  ASSERT_EQ(session.status, 200) << session.body;
  auto name = db.exec("select display_name from public.profiles where id = $1", {session.json()["user"]["id"]});
  EXPECT_EQ(name.column(), std::vector<std::string>{victim.substr(0, victim.find('@'))});

  // A project that confirms addresses without a mail makes e-mail accounts confirmed
  // from the start: their metadata still names nothing.
  const std::string unchecked = uniqueEmail("unchecked");
  auto id = db.exec("insert into auth.users (email, raw_user_meta_data, raw_app_meta_data, email_confirmed_at)"
                    " values ($1, '{\"full_name\":\"Owned By Mallory\"}', '{\"provider\":\"email\"}', now())"
                    " returning id",
                    {unchecked});
  ASSERT_TRUE(id.ok) << id.message;
  EXPECT_EQ(db.exec("select display_name from public.profiles where id = $1", {id.column().at(0)}).column(),
            std::vector<std::string>{unchecked.substr(0, unchecked.find('@'))});
}

TEST_F(ServerAttack, HostileBodiesAreRefusedAndTheGatewayKeepsServing) {
  Json me = http.signIn(uniqueEmail("bodies"));
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    std::string path, body;
    long status;
    std::string code;
  };
  const Case cases[] = {
      {"/auth/v1/otp", R"({"email":"deep@example.com","data":{"x":)" + deep + "}}", 400, "bad_json"},
      {"/rest/v1/pets", deep, 400, "PGRST102"},
      {"/rest/v1/rpc/redeem_friend_code", R"({"code":)" + deep + "}", 400, "PGRST102"},
  };
  for (const auto& c : cases) {
    auto r = http.send("POST", c.path, c.body, c.path.rfind("/rest", 0) == 0 ? me["access_token"].get<std::string>() : "",
                       {"X-Supabase-Api-Version: 2024-01-01"});
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.json()["code"], c.code) << c.path << " " << r.body.substr(0, 200);
    ASSERT_TRUE(serving()) << "after " << c.path;
  }

  const std::string huge = R"({"email":"huge@example.com","data":{"x":")" + std::string(2 << 20, 'a') + "\"}}";
  for (const std::string path : {"/auth/v1/otp", "/rest/v1/pets", "/rest/v1/rpc/redeem_friend_code"}) {
    auto r = http.send("POST", path, huge, path.rfind("/rest", 0) == 0 ? me["access_token"].get<std::string>() : "");
    EXPECT_EQ(r.status, 413) << path;
    EXPECT_EQ(r.json()["message"], "Payload too large") << path;
    ASSERT_TRUE(serving()) << "after " << path;
  }
  EXPECT_EQ(db.exec("select count(*) from auth.users where email in ('deep@example.com', 'huge@example.com')").column(),
            std::vector<std::string>{"0"});
}

TEST_F(ServerAttack, TokensOfAnyShapeAreRefused) {
  Json me = http.signIn(uniqueEmail("tokens"));
  const Json claims = {{"sub", me["user"]["id"]}, {"role", "authenticated"}, {"aud", "authenticated"},
                       {"exp", 4102444800L}, {"session_id", "00000000-0000-4000-8000-000000000000"}};
  std::vector<std::string> tokens;
  for (const char* header : {R"({"alg":1,"typ":"JWT"})", R"({"alg":null})", R"({"alg":["HS256"]})",
                             R"({"alg":{"HS256":true}})", R"({"typ":"JWT"})", R"({"alg":"none"})",
                             R"({"alg":"HS512"})", R"([])", R"("HS256")", R"(7)", R"(null)", "not json",
                             R"({"alg":"HS256","typ":7,"kid":{"a":[1,2]}})"})
    tokens.push_back(signedToken(header, claims));
  tokens.push_back(signedToken(std::string(600, '[') + std::string(600, ']'), claims));
  const std::string good = signedToken(R"({"alg":"HS256","typ":"JWT"})", claims);
  tokens.push_back(good.substr(0, good.rfind('.')));       // no signature part
  tokens.push_back(good + ".extra");                       // four parts
  tokens.push_back(good.substr(0, good.rfind('.') + 1) + "%%%");
  tokens.push_back("...");
  tokens.push_back(signedToken(R"({"alg":"HS256"})", Json::array({1, 2})));
  tokens.push_back(signedToken(R"({"alg":"HS256"})", {{"role", "authenticated"}, {"exp", "tomorrow"}}));

  for (const auto& token : tokens) {
    auto rest = http.send("GET", "/rest/v1/profiles?select=*", "", token);
    EXPECT_EQ(rest.status, 401) << token;
    EXPECT_EQ(rest.json().value("code", ""), "PGRST301") << token;
    auto asKey = http.send("GET", "/rest/v1/profiles?select=*", "", "", {"apikey: " + token}, false);
    EXPECT_EQ(asKey.status, 401) << token;
    EXPECT_EQ(asKey.json().value("message", ""), "Invalid API key") << token;
    // The auth server refuses a bad token on its own routes with 403 bad_jwt.
    auto user = http.send("GET", "/auth/v1/user", "", token, {"X-Supabase-Api-Version: 2024-01-01"});
    EXPECT_EQ(user.status, 403) << token;
    EXPECT_EQ(user.json().value("code", ""), "bad_jwt") << token;
  }
  ASSERT_TRUE(serving());
}

}  // namespace
}  // namespace pawlane::servertest
