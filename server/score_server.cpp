/*
 * Serves the HTTP JSON API for registering players, posting runs, reading boards and storing
 * events. A request first passes the pre-routing step, which sets the cross-origin headers and
 * spends a token of the sender's address, and then reaches its route. Routes that need a player go
 * through `authenticate`, which has already written the refusal when it returns nothing. A posted
 * run counts by what its replay gives: the handler waits for the replay pool, checks the outcome
 * against the request and stores the run in the database. `Bind` must succeed before `Run`, and
 * `Stop` ends `Run`.
 */
#include "score_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <regex>

#include "crypto.h"
#include "engine/base64.h"
#include "player_name.h"

namespace server {

namespace {

using nlohmann::json;

void Reply(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void Refuse(httplib::Response& res, int status, const std::string& error, const std::string& message) {
  Reply(res, status, {{"error", error}, {"message", message}});
}

void RefuseRate(httplib::Response& res, double retryAfter) {
  // Rounded up, so that a wait of 1.2 seconds is sent as 2 and a client that obeys it does not
  // return too early.
  res.set_header("Retry-After", std::to_string(static_cast<int>(std::ceil(retryAfter))));
  Refuse(res, 429, "rate_limited", "too many requests; try again later");
}

// Accepts 1 to 64 characters. The cast to unsigned char matters because isalnum is undefined for
// negative values, which bytes above 127 can be.
bool ValidBoardId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') return false;
  return true;
}

// The bearer token of a request, or "".
std::string Token(const httplib::Request& req) {
  const std::string header = req.get_header_value("Authorization");
  const std::string prefix = "Bearer ";
  // The prefix must stand at the very start and match in case; another scheme counts as no token.
  if (header.rfind(prefix, 0) != 0) return "";
  return header.substr(prefix.size());
}

json LineJson(const BoardLine& l) { return {{"rank", l.rank}, {"name", l.name}, {"score", l.score}}; }

}  // namespace

// The limiters read `config_`, since the parameter has been moved from by then. That makes the
// order of the members matter: `config_` has to be initialised before them.
ScoreServer::ScoreServer(ServerConfig config, Database& db, ReplayPool& replays)
    : config_(std::move(config)),
      db_(db),
      replays_(replays),
      byAddress_(config_.addressRate, config_.addressBurst),
      registrations_(config_.registerRate, config_.registerBurst),
      byPlayer_(config_.playerRate, config_.playerBurst),
      http_(std::make_unique<httplib::Server>()) {
  Routes();
}

ScoreServer::~ScoreServer() = default;

// Returns the port in use, or -1 on failure. With port 0 the system picks a free one, and the
// caller learns it here.
int ScoreServer::Bind() {
  if (config_.port == 0) return http_->bind_to_any_port(config_.host);
  return http_->bind_to_port(config_.host, config_.port) ? config_.port : -1;
}

// Blocks while the server listens, so `Stop` has to come from another thread.
void ScoreServer::Run() { http_->listen_after_bind(); }

void ScoreServer::Stop() { http_->stop(); }

void ScoreServer::Routes() {
  httplib::Server& s = *http_;
  const int threads = config_.httpThreads;
  // The library owns and deletes the pool. A thread that handles a posted run is held until its
  // replay is done, so this number also caps how many runs can wait at once.
  s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  s.set_payload_max_length(config_.maxBodyBytes);
  s.set_keep_alive_max_count(1000);
  // Small JSON answers: waiting for the client's ACK before sending (Nagle) costs 40 ms a request.
  s.set_tcp_nodelay(true);
  s.set_read_timeout(10, 0);
  s.set_write_timeout(10, 0);

  // Runs before the routes: Handled ends the request with what is in `res`, Unhandled lets it go
  // on to its route.
  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // Pages of the allowed origins may call from the browser; the token travels in a header, never
    // in a cookie, so no credentials are allowed.
    const std::string origin = req.get_header_value("Origin");
    const bool allowed = !origin.empty() && std::find(config_.allowedOrigins.begin(), config_.allowedOrigins.end(),
                                                      origin) != config_.allowedOrigins.end();
    if (allowed) {
      // Set before the rate check, so that a page of an allowed origin can read a 429 and its
      // Retry-After as well.
      res.set_header("Access-Control-Allow-Origin", origin);
      res.set_header("Access-Control-Expose-Headers", "Retry-After");
    }
    // The answer differs by origin, so a cache must not hand one origin's copy to another; this
    // holds for refused origins too.
    if (!origin.empty()) res.set_header("Vary", "Origin");
    double wait = 0;
    // Preflights come after this check and therefore cost a token like other requests.
    if (!byAddress_.Allow(req.remote_addr, &wait)) {
      RefuseRate(res, wait);
      return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method == "OPTIONS") {
      // A browser's preflight: answered here for the allowed origins, refused for others.
      if (!allowed) {
        Refuse(res, 403, "origin_not_allowed", "this origin may not call the API from a browser");
        return httplib::Server::HandlerResponse::Handled;
      }
      res.status = 204;
      res.set_header("Access-Control-Allow-Methods", "GET, POST");
      res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
      // The browser may reuse the preflight's answer for 600 seconds, ten minutes.
      res.set_header("Access-Control-Max-Age", "600");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Errors the library itself answers (oversized, unreadable, no such path) get a reason too.
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // A route that refused has already written its own reason, which must not be replaced.
    if (!res.body.empty()) return;
    switch (res.status) {
      case 413: Refuse(res, 413, "too_large", "the request body is larger than the server takes"); break;
      case 404: Refuse(res, 404, "not_found", "no such endpoint"); break;
      case 400: Refuse(res, 400, "bad_request", "the request could not be read"); break;
      default: Refuse(res, res.status, "error", "the request failed"); break;
    }
  });
  s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    try {
      std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      // The details go to the log; the client gets the fixed text below.
      std::cerr << "corefall-server: " << e.what() << "\n";
    } catch (...) {
    }
    Refuse(res, 500, "server_error", "the server could not answer");
  });

  s.Get("/v1/health", [](const httplib::Request&, httplib::Response& res) { Reply(res, 200, {{"ok", true}}); });

  s.Post("/v1/players", [this](const httplib::Request& req, httplib::Response& res) {
    double wait = 0;
    // Registration spends from a second, separate bucket of the same address, on top of the one
    // taken before routing.
    if (!registrations_.Allow(req.remote_addr, &wait)) return RefuseRate(res, wait);
    const json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
      return Refuse(res, 400, "bad_request", "send {\"name\": \"...\"}");
    const std::string name = body["name"].get<std::string>();
    // An empty text means the name is fine; otherwise the text is the message sent back.
    if (const char* problem = PlayerNameProblem(name); *problem) return Refuse(res, 422, "bad_name", problem);
    const std::string id = RandomHex(16);
    const std::string token = RandomHex(32);
    // Only the digest is kept: a leaked table gives nobody a way to post as the player.
    db_.AddPlayer(id, name, Sha256Hex(token));
    // The plain token leaves the server here and is not stored, so a client that loses it cannot
    // be sent it again.
    Reply(res, 201, {{"player_id", id}, {"token", token}, {"name", name}});
  });

  // Who is asking: the player id, or a refusal already written to `res`.
  auto authenticate = [this](const httplib::Request& req, httplib::Response& res) -> std::optional<std::string> {
    const std::string token = Token(req);
    // The length is bounded before the token is hashed and looked up.
    if (token.empty() || token.size() > 128) {
      Refuse(res, 401, "bad_token", "this needs the token the server gave at registration");
      return std::nullopt;
    }
    auto player = db_.PlayerByTokenHash(Sha256Hex(token));
    if (!player) {
      Refuse(res, 401, "bad_token", "the token is not known");
      return std::nullopt;
    }
    double wait = 0;
    // Keyed by player id, so one player shares a single allowance across addresses.
    if (!byPlayer_.Allow(*player, &wait)) {
      RefuseRate(res, wait);
      return std::nullopt;
    }
    return player;
  };

  // The checks run from cheap to costly: token, shape, known journal, and only then the replay.
  // `authenticate` is captured by copy because the local one is gone once `Routes` returns, while
  // the handler lives on.
  s.Post("/v1/runs", [this, authenticate](const httplib::Request& req, httplib::Response& res) {
    const auto player = authenticate(req, res);
    if (!player) return;
    const json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("leaderboard") || !body["leaderboard"].is_string() ||
        !body.contains("journal") || !body["journal"].is_string())
      return Refuse(res, 400, "bad_request", "send {\"leaderboard\": id, \"journal\": base64}");
    const std::string board = body["leaderboard"].get<std::string>();
    if (!ValidBoardId(board)) return Refuse(res, 400, "bad_request", "the leaderboard id is malformed");
    const auto journal = engine::Base64Decode(body["journal"].get<std::string>());
    if (!journal || journal->empty()) return Refuse(res, 400, "bad_request", "the journal is not base64");
    const std::string hash = Sha256Hex(*journal);
    // Spares a replay for a journal already stored. It is not the final word, as an equal post may
    // still be replaying; `AddRun` below settles that.
    if (db_.JournalKnown(hash)) return Refuse(res, 409, "duplicate", "this run was posted before");

    // Blocks this HTTP thread until a worker answers, or returns at once when the pool is busy.
    const ReplayAnswer answer = replays_.Submit(*journal).get();
    switch (answer.kind) {
      case ReplayAnswer::Kind::Ok: break;
      case ReplayAnswer::Kind::Busy:
        res.set_header("Retry-After", "5");
        return Refuse(res, 503, answer.error, answer.message);
      case ReplayAnswer::Kind::Timeout: return Refuse(res, 422, answer.error, answer.message);
      case ReplayAnswer::Kind::Refused: return Refuse(res, 422, answer.error, answer.message);
      case ReplayAnswer::Kind::Failed:
        // The reason is logged and the client gets a general text, unlike the 422 cases, where the
        // replay's own message is passed on.
        std::cerr << "corefall-server: replay failed: " << answer.message << "\n";
        return Refuse(res, 500, answer.error, "the server could not replay the run");
    }
    const ReplayOutcome& o = answer.outcome;
    // A replay that stops in mid-run reports "no" and is turned away here.
    if (o.ended != "won" && o.ended != "lost")
      return Refuse(res, 422, "not_ended", "the journal does not replay to the end of a run");
    // The replayed level decides the board. A level without one gives an empty id, which cannot
    // match because `ValidBoardId` has already refused empty ids.
    if (o.leaderboard != board)
      return Refuse(res, 422, "wrong_leaderboard", "the replayed level does not belong to this leaderboard");
    // The journal's own score is only compared, never stored: a mismatch is a forged or broken run.
    if (o.claimedScore != o.score)
      return Refuse(res, 422, "score_mismatch",
                    "the run replays to " + std::to_string(o.score) + " points, not the points sent");
    // Two equal posts can both pass the earlier check while their replays run; the one that stores
    // second gets the same 409.
    if (!db_.AddRun(*player, board, hash, *journal, o, answer.seconds))
      return Refuse(res, 409, "duplicate", "this run was posted before");
    // Read after the run is stored, and just for the player's own line: `page.top` is not used
    // here.
    const BoardPage page = db_.Board(board, 0, player);
    json reply = {{"accepted", true},       {"score", o.score},       {"level", o.level},
                  {"landings", o.landings}, {"frames", o.frames},     {"ended", o.ended},
                  {"board_hash", o.boardHash}, {"replay_ms", answer.seconds * 1000.0}};
    if (page.mine) reply["rank"] = page.mine->rank, reply["best"] = page.mine->score;
    Reply(res, 201, reply);
  });

  // The pattern allows the same characters and length as `ValidBoardId`, so the id needs no
  // further check; other ids do not reach this route.
  s.Get(R"(/v1/boards/([A-Za-z0-9_.\-]{1,64}))", [this, authenticate](const httplib::Request& req, httplib::Response& res) {
    int top = 10;
    if (req.has_param("top")) {
      const std::string t = req.get_param_value("top");
      // Only digits, four at most, get through, so the value is 9999 or less and stoi cannot
      // throw. A sign or a space is refused.
      if (t.empty() || t.size() > 4 || t.find_first_not_of("0123456789") != std::string::npos)
        return Refuse(res, 400, "bad_request", "top is a number");
      top = std::stoi(t);
      if (top < 1 || top > config_.maxTop) return Refuse(res, 400, "bad_request", "top is 1 to 100");
    }
    std::optional<std::string> player;
    // The token is optional here, but one that is sent must be good: a bad token is refused, not
    // treated as an anonymous reader.
    if (req.has_header("Authorization")) {
      player = authenticate(req, res);
      if (!player) return;
    }
    const BoardPage page = db_.Board(req.matches[1], top, player);
    json lines = json::array();
    for (const auto& l : page.top) lines.push_back(LineJson(l));
    json reply = {{"leaderboard", std::string(req.matches[1])}, {"top", lines}};
    // `me` is present in the reply even without a line for the player, as null.
    reply["me"] = page.mine ? LineJson(*page.mine) : json(nullptr);
    Reply(res, 200, reply);
  });

  s.Post("/v1/events", [this, authenticate](const httplib::Request& req, httplib::Response& res) {
    const auto player = authenticate(req, res);
    if (!player) return;
    const json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("events") || !body["events"].is_array())
      return Refuse(res, 400, "bad_request", "send {\"events\": [{\"name\", \"time\", \"values\"}]}");
    // A client that names its batches sends one again, after a lost answer, under the same name.
    std::string batch;
    if (body.contains("batch")) {
      const json& b = body["batch"];
      const auto fits = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; };
      // The type is tested first, since reading a value that is not a string as one would throw.
      if (!b.is_string() || b.get<std::string>().empty() || b.get<std::string>().size() > 64 ||
          !std::all_of(b.get_ref<const std::string&>().begin(), b.get_ref<const std::string&>().end(), fits))
        return Refuse(res, 400, "bad_request", "a batch's name is 1 to 64 letters, digits, '-' or '_'");
      batch = b.get<std::string>();
    }
    // Tested before the events are copied, so an oversized batch costs no more than its parsing.
    if (body["events"].size() > config_.maxEventsPerBatch)
      return Refuse(res, 413, "too_large", "at most " + std::to_string(config_.maxEventsPerBatch) + " events a batch");
    std::vector<AnalyticsEvent> events;
    // Nothing is stored until the whole list has passed, so one bad event refuses the batch and
    // the client can send it again complete.
    for (const auto& e : body["events"]) {
      if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty() ||
          e["name"].get<std::string>().size() > 64)
        return Refuse(res, 400, "bad_request", "every event needs a name of 1 to 64 characters");
      AnalyticsEvent event;
      event.name = e["name"].get<std::string>();
      // A missing time, or one that is not a string, is left out without refusing the event; a
      // longer one is cut to 40 bytes.
      if (e.contains("time") && e["time"].is_string()) event.clientTime = e["time"].get<std::string>().substr(0, 40);
      // Anything but an object becomes an empty object, so `values` has one shape from here on.
      event.values = e.contains("values") && e["values"].is_object() ? e["values"] : json::object();
      events.push_back(std::move(event));
    }
    bool duplicate = false;
    json reply = {{"stored", db_.AddEvents(*player, events, batch, &duplicate)}};
    // A repeated batch is still answered with 202, so a client that lost the first answer can stop
    // sending it.
    if (duplicate) reply["duplicate"] = true;
    Reply(res, 202, reply);
  });
}

}  // namespace server
