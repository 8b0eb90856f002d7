// The PostgREST endpoints the app uses. Every request runs in its own transaction under
// the caller's role with the token's claims set, so the database's policies decide.
#include "gateway.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace pawlane::gateway {
namespace {

const char* OBJECT_MEDIA_TYPE = "application/vnd.pgrst.object+json";

Json nullable(const std::string& s) { return s.empty() ? Json(nullptr) : Json(s); }

void sendRestError(httplib::Response& res, int status, const std::string& code,
                   const std::string& message, const std::string& details = "") {
  sendJson(res, status, {{"code", code}, {"details", nullable(details)}, {"hint", nullptr}, {"message", message}});
}

// PostgREST's mapping of SQLSTATE classes to HTTP statuses.
int statusFor(const std::string& code, bool authenticated) {
  if (code == "42501") return authenticated ? 403 : 401;
  if (code == "23503" || code == "23505") return 409;
  if (code == "42883" || code == "42P01") return 404;
  if (code == "25006") return 405;
  if (code == "P0001") return 400;
  if (code == "53400") return 500;
  static const std::pair<const char*, int> CLASSES[] = {
      {"08", 503}, {"09", 500}, {"0L", 403}, {"0P", 403}, {"25", 500}, {"28", 403}, {"2D", 500},
      {"38", 500}, {"39", 500}, {"3B", 500}, {"40", 500}, {"53", 503}, {"54", 500}, {"55", 500},
      {"57", 500}, {"58", 500}, {"F0", 500}, {"HV", 500}, {"P0", 500}, {"XX", 500}};
  for (const auto& [prefix, status] : CLASSES)
    if (code.rfind(prefix, 0) == 0) return status;
  return 400;
}

struct Caller {
  std::string role;
  Json claims;
};

// RFC 6750's challenge, as PostgREST words it: a token that could not be used is named
// invalid with the reason; any other 401 only asks for a token.
void challenge(httplib::Response& res, const std::string& reason = "") {
  if (reason.empty()) return res.set_header("WWW-Authenticate", "Bearer");
  std::string quoted = "\"";
  for (char c : reason) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  res.set_header("WWW-Authenticate", "Bearer error=\"invalid_token\", error_description=" + quoted + "\"");
}

void refuseToken(httplib::Response& res, const std::string& code, const std::string& message) {
  sendRestError(res, 401, code, message);
  challenge(res, message);
}

std::optional<Caller> restCaller(Gateway& gw, const httplib::Request& req, httplib::Response& res) {
  std::string header = req.get_header_value("Authorization");
  if (header.empty()) return Caller{"anon", {{"role", "anon"}}};
  if (header.rfind("Bearer ", 0) != 0) {
    refuseToken(res, "PGRST301", "Expected a Bearer token");
    return std::nullopt;
  }
  Json claims;
  switch (verifyJwt(std::string_view(header).substr(7), gw.secret, claims)) {
    case JwtStatus::Expired:
      refuseToken(res, "PGRST303", "JWT expired");
      return std::nullopt;
    case JwtStatus::Invalid:
      refuseToken(res, "PGRST301", "JWSError JWSInvalidSignature");
      return std::nullopt;
    case JwtStatus::Valid:
      break;
  }
  std::string role = jsonString(claims, "role");
  if (role.empty()) role = "anon";
  if (role != "anon" && role != "authenticated") {
    // The role comes from the token's claims: it stays out of the header.
    sendRestError(res, 401, "PGRST301", "JWT role \"" + role + "\" is not allowed");
    challenge(res);
    return std::nullopt;
  }
  return Caller{role, claims};
}

bool digitsOnly(const std::string& s) {
  return !s.empty() && s.size() < 10 &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// What a statement may check before its transaction commits: false rolls back, with the
// answer already written.
using BeforeCommit = std::function<bool(const QueryResult&, httplib::Response&)>;

// Runs sql (after the caller's settings) in one transaction; sends the error itself and
// returns nothing when anything failed. A status the statement set through
// response.status (which commits, unlike raising) lands in `statusOverride`.
std::optional<QueryResult> runAsCaller(Gateway& gw, const httplib::Request& req,
                                       httplib::Response& res, const Caller& caller,
                                       const std::string& sql, const SqlParams& params,
                                       bool readOnly, const BeforeCommit& check = {},
                                       int* statusOverride = nullptr) {
  auto lease = gw.pool.acquire();
  Transaction tx(lease.get(), readOnly);
  if (!tx.begun()) {
    sendRestError(res, 503, "PGRST000", "Database client error. Retrying the connection.");
    return std::nullopt;
  }
  auto setup = tx.exec(
      "select set_config('role', $1, true), set_config('request.jwt.claims', $2, true),"
      " set_config('request.method', $3, true), set_config('request.path', $4, true),"
      " set_config('response.status', '', true)",
      {caller.role, caller.claims.dump(), req.method, req.path});
  std::optional<SqlError> error;
  if (!setup.ok()) error = setup.error();
  std::optional<QueryResult> result;
  if (!error) {
    result.emplace(tx.exec(sql, params));
    if (!result->ok()) error = result->error();
  }
  if (!error && statusOverride) {
    auto status = tx.exec("select current_setting('response.status', true)");
    std::string text = status.ok() ? status.value(0, 0) : "";
    *statusOverride = digitsOnly(text) ? std::stoi(text) : 0;
  }
  if (!error && check && !check(*result, res)) return std::nullopt;
  if (!error) error = tx.commit();
  if (error) {
    Json details = nullable(error->detail);
    const int status = statusFor(error->code, caller.role == "authenticated");
    sendJson(res, status,
             {{"code", error->code}, {"details", details}, {"hint", nullable(error->hint)},
              {"message", error->message}});
    if (status == 401) challenge(res);
    return std::nullopt;
  }
  return result;
}

// Catalogue lookups, outside the caller's transaction.
QueryResult queryOnce(Gateway& gw, const std::string& sql, const SqlParams& params) {
  auto lease = gw.pool.acquire();
  if (!lease.get()) return {nullptr, SqlError{"08006", "Database unavailable", "", ""}};
  return execSql(lease.get(), sql, params);
}

// The Prefer options, read as PostgREST reads them: comma-separated over every Prefer
// header, trimmed, and the first of each kind wins. Unknown ones are ignored.
struct Preferences {
  std::string resolution;  // "resolution=merge-duplicates" or "resolution=ignore-duplicates"
  std::string ret;         // "return=representation", "return=minimal" or "return=headers-only"
  std::string count;       // "count=exact", "count=planned" or "count=estimated"

  bool merge() const { return resolution == "resolution=merge-duplicates"; }
  bool ignore() const { return resolution == "resolution=ignore-duplicates"; }
  bool representation() const { return ret == "return=representation"; }
  bool exactCount() const { return count == "count=exact"; }
};

// Every value of a repeated header field, in the order the fields came. cpp-httplib
// keeps them in a container of its own choosing: an ordered multimap keeps them as
// they came, libstdc++'s unordered_multimap (newer releases) puts the latest first.
// Which one is learnt once, from the same container.
std::vector<std::string> headerValues(const httplib::Headers& headers, const std::string& name) {
  static const bool latestFirst = [] {
    httplib::Headers probe;
    probe.emplace("Prefer", "first");
    probe.emplace("Prefer", "second");
    return probe.equal_range("Prefer").first->second == "second";
  }();
  std::vector<std::string> values;
  for (auto [it, end] = headers.equal_range(name); it != end; ++it) values.push_back(it->second);
  if (latestFirst) std::reverse(values.begin(), values.end());
  return values;
}

Preferences preferences(const httplib::Request& req) {
  Preferences out;
  auto take = [](std::string& slot, const std::string& value, std::initializer_list<const char*> known) {
    if (!slot.empty()) return;
    for (const char* k : known)
      if (value == k) slot = value;
  };
  for (const std::string& all : headerValues(req.headers, "Prefer")) {
    for (size_t s = 0, comma; s <= all.size(); s = comma + 1) {
      comma = all.find(',', s);
      if (comma == std::string::npos) comma = all.size();
      std::string value = all.substr(s, comma - s);
      value.erase(0, value.find_first_not_of(" \t"));
      value.erase(value.find_last_not_of(" \t") + 1);
      take(out.resolution, value, {"resolution=merge-duplicates", "resolution=ignore-duplicates"});
      take(out.ret, value, {"return=representation", "return=minimal", "return=headers-only"});
      take(out.count, value, {"count=exact", "count=planned", "count=estimated"});
    }
  }
  return out;
}

// Preference-Applied names what was asked for and honoured, in PostgREST's order.
// headers-only (no Location here) and estimated counts are not honoured, so not named.
void preferenceApplied(httplib::Response& res, const Preferences& prefs, bool resolution, bool ret, bool count) {
  std::vector<std::string> applied;
  if (resolution && !prefs.resolution.empty()) applied.push_back(prefs.resolution);
  if (ret && (prefs.representation() || prefs.ret == "return=minimal")) applied.push_back(prefs.ret);
  if (count && prefs.exactCount()) applied.push_back(prefs.count);
  std::string value;
  for (const auto& a : applied) value += (value.empty() ? "" : ", ") + a;
  if (!value.empty()) res.set_header("Preference-Applied", value);
}

bool wantsRepresentation(const httplib::Request& req) { return preferences(req).representation(); }

bool wantsObject(const httplib::Request& req) {
  return req.get_header_value("Accept").find(OBJECT_MEDIA_TYPE) != std::string::npos;
}

// The single-object answer demands exactly one row; anything else is refused and, for a
// write, rolled back.
bool exactlyOne(long rows, httplib::Response& res) {
  if (rows == 1) return true;
  sendRestError(res, 406, "PGRST116", "Cannot coerce the result to a single JSON object",
                "The result contains " + std::to_string(rows) + " rows");
  return false;
}

void sendRows(const httplib::Request& req, httplib::Response& res, int status, const std::string& arrayText) {
  res.status = status;
  if (wantsObject(req)) {
    Json rows = Json::parse(arrayText, nullptr, false);
    res.set_content(rows.is_array() && !rows.empty() ? rows[0].dump() : "null",
                    std::string(OBJECT_MEDIA_TYPE) + "; charset=utf-8");
  } else {
    res.set_content(arrayText, "application/json; charset=utf-8");
  }
}

// The table behind a path, or nothing with PostgREST's answer sent.
std::optional<std::string> knownTable(Gateway& gw, const std::string& name, httplib::Response& res) {
  auto found = queryOnce(gw,
                         "select 1 from pg_class c join pg_namespace n on n.oid = c.relnamespace"
                         " where n.nspname = 'public' and c.relname = $1 and c.relkind in ('r','v','m','f','p')",
                         {name});
  if (!found.ok()) {
    sendRestError(res, 503, "PGRST000", "Database client error. Retrying the connection.");
    return std::nullopt;
  }
  if (found.rows() != 1) {
    sendRestError(res, 404, "PGRST205", "Could not find the table 'public." + name + "' in the schema cache");
    return std::nullopt;
  }
  return "public." + *quoteIdent(name);
}

std::optional<long> pagingValue(const httplib::Request& req, const char* key, httplib::Response& res) {
  if (!req.has_param(key)) return std::nullopt;
  std::string value = req.get_param_value(key);
  if (!digitsOnly(value)) {
    sendRestError(res, 400, "PGRST100", std::string("failed to parse ") + key + " parameter (" + value + ")");
    return -1;
  }
  return std::stol(value);
}

void selectRows(Gateway& gw, const httplib::Request& req, httplib::Response& res) {
  auto caller = restCaller(gw, req, res);
  if (!caller) return;
  const std::string name = req.matches[1].str();
  auto table = knownTable(gw, name, res);
  if (!table) return;
  std::string columns, where, order, error;
  SqlParams params;
  if (!buildSelect(name, req.get_param_value("select"), columns, error) ||
      !buildWhere(name, req.params, params, where, error) ||
      !buildOrder(name, req.get_param_value("order"), order, error))
    return sendRestError(res, 400, "PGRST100", error);
  auto limit = pagingValue(req, "limit", res);
  auto offset = pagingValue(req, "offset", res);
  if ((limit && *limit < 0) || (offset && *offset < 0)) return;
  std::string paging = (limit ? " limit " + std::to_string(*limit) : "") +
                       (offset ? " offset " + std::to_string(*offset) : "");
  const Preferences prefs = preferences(req);
  const bool exact = prefs.exactCount();
  std::string sql = "select coalesce(json_agg(_t), '[]')::text, count(*), " +
                    (exact ? "(select count(*) from " + *table + where + ")" : std::string("null")) +
                    " from (select " + columns + " from " + *table + where + order + paging + ") _t";
  auto result = runAsCaller(gw, req, res, *caller, sql, params, true);
  if (!result) return;
  const long rows = std::stol(result->value(0, 1));
  const long first = offset.value_or(0);
  std::string total = exact ? result->value(0, 2) : "*";
  int status = 200;
  if (exact) {
    const long all = std::stol(total);
    if (first > all) {
      preferenceApplied(res, prefs, false, false, true);
      return sendRestError(res, 416, "PGRST103", "Requested range not satisfiable",
                           "An offset of " + std::to_string(first) + " was requested, but there are only " +
                               std::to_string(all) + " rows.");
    }
    if (rows < all) status = 206;
  }
  res.set_header("Content-Range", rows ? std::to_string(first) + "-" + std::to_string(first + rows - 1) + "/" + total
                                       : "*/" + total);
  if (wantsObject(req) && !exactlyOne(rows, res)) return;
  preferenceApplied(res, prefs, false, false, true);
  sendRows(req, res, status, result->value(0, 0));
}

// Column names of a table, for telling a misspelt key from a real one.
std::vector<std::string> tableColumns(Gateway& gw, const std::string& table) {
  auto r = queryOnce(gw,
                     "select attname from pg_attribute where attrelid = to_regclass($1)"
                     " and attnum > 0 and not attisdropped",
                     {table});
  std::vector<std::string> out;
  for (int i = 0; r.ok() && i < r.rows(); ++i) out.push_back(r.value(i, 0));
  return out;
}

bool parseRestBody(const httplib::Request& req, httplib::Response& res, Json& body) {
  if (parseBody(req.body, body) == BodyParse::Ok) return true;
  sendRestError(res, 400, "PGRST102", "Empty or invalid json");
  return false;
}

// Object keys as columns of the table, or nothing with PostgREST's answer sent.
std::optional<std::vector<std::string>> bodyColumns(Gateway& gw, const std::string& tableName,
                                                    const std::string& table, const Json& row,
                                                    httplib::Response& res) {
  auto known = tableColumns(gw, table);
  std::vector<std::string> columns;
  for (const auto& item : row.items()) {
    auto quoted = quoteIdent(item.key());
    if (!quoted || std::find(known.begin(), known.end(), item.key()) == known.end()) {
      sendRestError(res, 400, "PGRST204",
                    "Could not find the '" + item.key() + "' column of '" + tableName + "' in the schema cache");
      return std::nullopt;
    }
    columns.push_back(*quoted);
  }
  return columns;
}

void insertRows(Gateway& gw, const httplib::Request& req, httplib::Response& res) {
  auto caller = restCaller(gw, req, res);
  if (!caller) return;
  std::string tableName = req.matches[1].str();
  auto table = knownTable(gw, tableName, res);
  if (!table) return;
  Json rows;
  if (!parseRestBody(req, res, rows)) return;
  if (rows.is_object()) rows = Json::array({rows});
  if (!rows.is_array() || !std::all_of(rows.begin(), rows.end(), [](const Json& r) { return r.is_object(); }))
    return sendRestError(res, 400, "PGRST102", "Empty or invalid json");
  const Preferences prefs = preferences(req);
  const bool merge = prefs.merge(), ignore = prefs.ignore();
  // Without on_conflict the primary key decides; with neither there is no conflict to resolve.
  std::vector<std::string> keys;
  if (merge || ignore) {
    std::string onConflict = req.get_param_value("on_conflict");
    for (size_t s = 0, comma; !onConflict.empty() && s <= onConflict.size(); s = comma + 1) {
      comma = onConflict.find(',', s);
      if (comma == std::string::npos) comma = onConflict.size();
      auto quoted = quoteIdent(onConflict.substr(s, comma - s));
      if (!quoted) return sendRestError(res, 400, "PGRST100", "failed to parse on_conflict");
      keys.push_back(*quoted);
    }
    if (keys.empty()) {
      auto pk = queryOnce(gw,
                          "select quote_ident(a.attname) from pg_index i join pg_attribute a"
                          " on a.attrelid = i.indrelid and a.attnum = any(i.indkey)"
                          " where i.indrelid = to_regclass($1) and i.indisprimary",
                          {*table});
      for (int r = 0; pk.ok() && r < pk.rows(); ++r) keys.push_back(pk.value(r, 0));
    }
  }
  if (rows.empty()) {
    if (wantsObject(req)) return (void)exactlyOne(0, res);
    res.status = 201;
    preferenceApplied(res, prefs, !keys.empty(), true, false);
    if (prefs.representation()) res.set_content("[]", "application/json; charset=utf-8");
    return;
  }
  auto columns = bodyColumns(gw, tableName, *table, rows[0], res);
  if (!columns) return;
  for (const auto& row : rows) {
    bool same = row.size() == rows[0].size();
    for (const auto& item : rows[0].items()) same = same && row.contains(item.key());
    if (!same) return sendRestError(res, 400, "PGRST102", "All object keys must match");
  }
  std::string columnList;
  for (const auto& c : *columns) columnList += (columnList.empty() ? "" : ", ") + c;

  std::string conflict;
  if (!keys.empty()) {
    std::string keyList, updates;
    for (const auto& k : keys) keyList += (keyList.empty() ? "" : ", ") + k;
    for (const auto& c : *columns)
      if (std::find(keys.begin(), keys.end(), c) == keys.end())
        updates += (updates.empty() ? "" : ", ") + c + " = excluded." + c;
    conflict = " on conflict (" + keyList + ")" +
               (merge && !updates.empty() ? " do update set " + updates : " do nothing");
  }
  std::string sql = "with _w as (insert into " + *table + " (" + columnList + ") select " + columnList +
                    " from json_populate_recordset(null::" + *table + ", $1::json)" + conflict +
                    " returning *, (xmax = 0) as pawlane_inserted_)"
                    " select coalesce(json_agg(to_jsonb(_w) - 'pawlane_inserted_'), '[]')::text,"
                    " count(*) filter (where pawlane_inserted_), count(*) from _w";
  BeforeCommit one;
  if (wantsObject(req)) one = [](const QueryResult& r, httplib::Response& out) { return exactlyOne(std::stol(r.value(0, 2)), out); };
  auto result = runAsCaller(gw, req, res, *caller, sql, {rows.dump()}, false, one);
  if (!result) return;
  bool allMerged = merge && result->value(0, 1) == "0" && result->value(0, 2) != "0";
  int status = allMerged ? 200 : 201;
  preferenceApplied(res, prefs, !keys.empty(), true, false);
  if (prefs.representation()) return sendRows(req, res, status, result->value(0, 0));
  res.status = status;
}

// An update or delete whose SQL answers (rows as JSON, row count): 204, or the
// rows, and in single-object mode exactly one row or nothing written.
void answerChange(Gateway& gw, const httplib::Request& req, httplib::Response& res, const Caller& caller,
                  const std::string& sql, const SqlParams& params) {
  BeforeCommit one;
  if (wantsObject(req)) one = [](const QueryResult& r, httplib::Response& out) { return exactlyOne(std::stol(r.value(0, 1)), out); };
  auto result = runAsCaller(gw, req, res, caller, sql, params, false, one);
  if (!result) return;
  preferenceApplied(res, preferences(req), false, true, false);
  if (!wantsRepresentation(req)) {
    res.status = 204;
    return;
  }
  sendRows(req, res, 200, result->value(0, 0));
}

void updateRows(Gateway& gw, const httplib::Request& req, httplib::Response& res) {
  auto caller = restCaller(gw, req, res);
  if (!caller) return;
  std::string tableName = req.matches[1].str();
  auto table = knownTable(gw, tableName, res);
  if (!table) return;
  Json row;
  if (!parseRestBody(req, res, row)) return;
  if (!row.is_object()) return sendRestError(res, 400, "PGRST102", "Empty or invalid json");
  auto columns = bodyColumns(gw, tableName, *table, row, res);
  if (!columns) return;
  std::string where, error;
  SqlParams params{row.dump()};
  if (!buildWhere(tableName, req.params, params, where, error)) return sendRestError(res, 400, "PGRST100", error);
  if (columns->empty()) {
    preferenceApplied(res, preferences(req), false, true, false);
    res.status = wantsRepresentation(req) ? 200 : 204;
    if (wantsRepresentation(req)) res.set_content("[]", "application/json; charset=utf-8");
    return;
  }
  std::string list;
  for (const auto& c : *columns) list += (list.empty() ? "" : ", ") + c;
  std::string sql = "with _u as (update " + *table + " set (" + list + ") = (select " + list +
                    " from json_populate_record(null::" + *table + ", $1::json))" + where +
                    " returning *) select coalesce(json_agg(_u), '[]')::text, count(*) from _u";
  answerChange(gw, req, res, *caller, sql, params);
}

void deleteRows(Gateway& gw, const httplib::Request& req, httplib::Response& res) {
  auto caller = restCaller(gw, req, res);
  if (!caller) return;
  const std::string name = req.matches[1].str();
  auto table = knownTable(gw, name, res);
  if (!table) return;
  std::string where, error;
  SqlParams params;
  if (!buildWhere(name, req.params, params, where, error)) return sendRestError(res, 400, "PGRST100", error);
  std::string sql = "with _d as (delete from " + *table + where +
                    " returning *) select coalesce(json_agg(_d), '[]')::text, count(*) from _d";
  answerChange(gw, req, res, *caller, sql, params);
}

// POST carries the arguments as a JSON object, GET as query parameters; GET runs
// read-only, so a function that writes is refused there.
void callFunction(Gateway& gw, const httplib::Request& req, httplib::Response& res) {
  auto caller = restCaller(gw, req, res);
  if (!caller) return;
  std::string name = req.matches[1].str();
  Json args = Json::object();
  if (req.method == "GET") {
    for (const auto& [key, value] : req.params)
      if (key != "apikey") args[key] = value;
  } else if (!req.body.empty()) {
    if (!parseRestBody(req, res, args)) return;
    if (!args.is_object()) return sendRestError(res, 400, "PGRST102", "Empty or invalid json");
  }

  std::string argList, argNames;
  SqlParams params;
  for (const auto& item : args.items()) {
    auto quoted = quoteIdent(item.key());
    if (!quoted) return sendRestError(res, 400, "PGRST100", "invalid argument name " + item.key());
    std::optional<std::string> value;
    if (item.value().is_string()) value = item.value().get<std::string>();
    else if (!item.value().is_null()) value = item.value().dump();
    params.push_back(value);
    argList += (argList.empty() ? "" : ", ") + *quoted + " => $" + std::to_string(params.size());
    argNames += (argNames.empty() ? "" : ", ") + item.key();
  }
  auto shape = queryOnce(gw,
                         "select p.prorettype = 'void'::regtype, p.proretset, t.typtype"
                         " from pg_proc p join pg_namespace n on n.oid = p.pronamespace"
                         " join pg_type t on t.oid = p.prorettype"
                         " where n.nspname = 'public' and p.proname = $1 limit 1",
                         {name});
  if (!shape.ok()) return sendRestError(res, 503, "PGRST000", "Database client error.");
  if (shape.rows() != 1)
    return sendRestError(res, 404, "PGRST202",
                         "Could not find the function public." + name + "(" + argNames + ") in the schema cache");
  const bool isVoid = shape.value(0, 0) == "t", isSet = shape.value(0, 1) == "t";
  std::string call = "public." + *quoteIdent(name) + "(" + argList + ")";
  std::string sql = isVoid  ? "select null::text, 1 from " + call
                    : isSet ? "select coalesce(json_agg(_r), '[]')::text, count(*) from " + call + " _r"
                    : shape.value(0, 2) == "c" ? "select to_json(_r)::text, 1 from " + call + " _r"
                                               : "select to_json(" + call + ")::text, 1";
  BeforeCommit one;
  if (wantsObject(req) && isSet)
    one = [](const QueryResult& r, httplib::Response& out) { return exactlyOne(std::stol(r.value(0, 1)), out); };
  int status = 0;
  auto result = runAsCaller(gw, req, res, *caller, sql, params, req.method == "GET", one, &status);
  if (!result) return;
  if (isVoid) {
    res.status = status ? status : 204;
    return;
  }
  std::string body = result->isNull(0, 0) ? "null" : result->value(0, 0);
  if (isSet) return sendRows(req, res, status ? status : 200, body);
  res.status = status ? status : 200;
  res.set_content(body, "application/json; charset=utf-8");
}

void refuseRpcMethod(const httplib::Request& req, httplib::Response& res) {
  sendRestError(res, 405, "PGRST101", "Cannot use the " + req.method + " method on RPC");
}

}  // namespace

void addRestRoutes(httplib::Server& server, Gateway& gw) {
  const std::string table = R"(/rest/v1/([A-Za-z_][A-Za-z0-9_]{0,62}))";
  const std::string rpc = R"(/rest/v1/rpc/([A-Za-z_][A-Za-z0-9_]{0,62}))";
  server.Post(rpc, [&gw](const auto& req, auto& res) { callFunction(gw, req, res); });
  server.Get(rpc, [&gw](const auto& req, auto& res) { callFunction(gw, req, res); });
  server.Patch(rpc, [](const auto& req, auto& res) { refuseRpcMethod(req, res); });
  server.Put(rpc, [](const auto& req, auto& res) { refuseRpcMethod(req, res); });
  server.Delete(rpc, [](const auto& req, auto& res) { refuseRpcMethod(req, res); });
  server.Get(table, [&gw](const auto& req, auto& res) { selectRows(gw, req, res); });
  server.Post(table, [&gw](const auto& req, auto& res) { insertRows(gw, req, res); });
  server.Patch(table, [&gw](const auto& req, auto& res) { updateRows(gw, req, res); });
  server.Delete(table, [&gw](const auto& req, auto& res) { deleteRows(gw, req, res); });
}

}  // namespace pawlane::gateway
