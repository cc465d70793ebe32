/*
 * Moves two queues, posted runs and analytics events, from the store to the score server, and
 * checks which server addresses may be used. Poll() drives it on the main loop: it runs the
 * answers Deliver() collected, turns reported runs into stored posts, then sends what is due, with
 * at most one post and one event batch on their way. Transport callbacks only hand a closure to
 * Deliver(), so the mutex guards just the answer list and the other state belongs to the main
 * loop. A 401 drops the token and registers again while both queues stay; failures that may pass
 * are retried with a growing delay.
 */
#include "engine/server_game_services.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <nlohmann/json.hpp>

#include "engine/base64.h"
#include "engine/context.h"
#include "engine/time.h"

namespace engine {

namespace {

using nlohmann::json;

// The waiting posts, oldest first: [{"leaderboard", "score", "journal" (base64)}].
json ReadPending() {
  // With exceptions turned off, broken JSON parses to a discarded value, which is no array and so
  // takes the same branch as valid JSON of another kind.
  json pending = json::parse(Ctx().store->GetString(ServerGameServices::PendingKey, "[]"), nullptr, false);
  if (!pending.is_array()) {
    Ctx().log.Info("score server: the waiting posts did not read back; they are dropped");
    return json::array();
  }
  return pending;
}

// Saved at each change, so that a post queued before a kill is there for the next session.
void WritePending(const json& pending) {
  Ctx().store->SetString(ServerGameServices::PendingKey, pending.dump());
  Ctx().store->Save();
}

// Statuses that may pass with time: 503 gives true, 400 gives false. A 401 gives false too, so
// callers must test for it before they read false as a final refusal.
bool Retryable(int status) { return status == 0 || status == 429 || status >= 500; }

// Plain ASCII ranges, independent of the locale. '/', '@', '?' and ':' fall outside them, which
// keeps paths, user names and queries out of the host.
bool HostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

// Takes off the scheme, finds where the host ends, then accepts only nothing or ':' and a port
// behind it. For "host:80" after the scheme, hostEnd is 4 and the port is "80".
std::string ServerUrlProblem(const std::string& url) {
  std::string rest;
  if (url.rfind("http://", 0) == 0)
    rest = url.substr(7);
  else if (url.rfind("https://", 0) == 0)
    rest = url.substr(8);
  else
    return "only http:// and https:// addresses are used";
  // Only one slash comes off; a second one stays in the text and is refused below.
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  if (rest.empty()) return "the address has no host";
  size_t hostEnd = rest.size();
  if (rest.front() == '[') {
    // An IPv6 literal: hex digits and colons between the brackets.
    hostEnd = rest.find(']');
    // An index of 1 means empty brackets.
    if (hostEnd == std::string::npos || hostEnd == 1) return "the address has a broken IPv6 host";
    for (size_t i = 1; i < hostEnd; ++i)
      if (!std::isxdigit(static_cast<unsigned char>(rest[i])) && rest[i] != ':') return "the address has a broken IPv6 host";
    // Steps past the bracket: for "[::1]" the index goes from 4 to 5, where the ':' of a port may
    // stand.
    ++hostEnd;
  } else {
    hostEnd = rest.find(':');
    if (hostEnd == std::string::npos) hostEnd = rest.size();
    if (hostEnd == 0) return "the address has no host";
    for (size_t i = 0; i < hostEnd; ++i)
      if (!HostChar(rest[i])) return "the address may hold only a host and a port";
  }
  if (hostEnd == rest.size()) return "";
  if (rest[hostEnd] != ':') return "the address may hold only a host and a port";
  const std::string port = rest.substr(hostEnd + 1);
  // The length and digit tests come first because std::stoi throws on text without digits and on
  // values beyond int. Five digits give 99999 at most, which the range test then refuses.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(port) < 1 || std::stoi(port) > 65535)
    return "the address has a bad port";
  return "";
}

void EventOutbox::Add(std::string event) {
  events.push_back(std::move(event));
  // The current batch stands at the front and must keep its places, so dropping starts right
  // behind it. With a batch of 50, the 501st event pushes out the one at index 50; with no batch,
  // kept is 0 and the very oldest goes.
  const size_t kept = std::max(inFlight, batchSize);
  while (events.size() > MaxEvents && events.size() > kept) events.erase(events.begin() + static_cast<std::ptrdiff_t>(kept));
  dirty = true;
}

namespace {

// A batch's name: 128 random bits in hex. Random rather than counted, so two copies of the game on
// one install (two browser tabs) never name different batches alike.
std::string NewBatchId() {
  std::random_device device;
  std::string id;
  static const char* const Digits = "0123456789abcdef";
  for (int i = 0; i < 4; ++i) {
    // Each 32-bit draw gives eight hex digits, lowest four bits first: 32 characters in all, which
    // BatchIdFits() accepts when the id is read back.
    const uint32_t bits = device();
    for (int k = 0; k < 8; ++k) id += Digits[(bits >> (4 * k)) & 15];
  }
  return id;
}

// Guards the id read from the store. If it fails, the constructor starts without a batch and
// SendEvents() makes a new one from the same events.
bool BatchIdFits(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; });
}

}  // namespace

void ServerAnalyticsSink::Event(const std::string& name, const std::vector<std::pair<std::string, std::string>>& values) {
  if (local_) local_->Event(name, values);
  json v = json::object();
  for (const auto& [key, value] : values) v[key] = value;
  // Kept as finished JSON text, so that batches and the stored array are built by joining strings.
  // A key given twice in values keeps its last value.
  const json event = {{"name", name}, {"time", ticks::ToIsoText(Ctx().wallClock->NowTicks())}, {"values", std::move(v)}};
  // Invalid UTF-8 in a value must not throw out of the game: it is replaced.
  outbox_->Add(event.dump(-1, ' ', false, json::error_handler_t::replace));
}

ServerGameServices::ServerGameServices(std::string serverUrl, std::string playerName,
                                       std::unique_ptr<HttpTransport> transport, std::unique_ptr<GameServices> local)
    : url_(std::move(serverUrl)),
      name_(ShownName(playerName)),
      local_(std::move(local)),
      store_(Ctx().store.get()),
      transport_(std::move(transport)) {
  // A token from another server means nothing here.
  KeyValueStore& store = *store_;
  // A changed address costs the token and the player id, but waiting posts and events stay and go
  // to the new server after registration.
  if (store.GetString(ServerKey) != url_) {
    store.DeleteKey(TokenKey);
    store.DeleteKey(PlayerIdKey);
    store.SetString(ServerKey, url_);
    store.Save();
  }
  // Events of earlier sessions that never reached the server.
  const json kept = json::parse(store.GetString(EventsKey, "[]"), nullptr, false);
  if (!kept.is_array()) {
    Ctx().log.Info("score server: the waiting analytics events did not read back; they are dropped");
  } else {
    // Added directly and not through Add(): the store has them already, so dirty stays false.
    // Entries that are not objects are skipped.
    for (const auto& e : kept)
      if (e.is_object()) outbox_->events.push_back(e.dump(-1, ' ', false, json::error_handler_t::replace));
  }
  // The batch that was on its way, or waiting to go again, goes again as it was.
  const json batch = json::parse(store.GetString(EventBatchKey, "{}"), nullptr, false);
  if (batch.is_object() && batch.contains("id") && batch["id"].is_string() && batch.contains("size") &&
      batch["size"].is_number_unsigned()) {
    const std::string id = batch["id"].get<std::string>();
    const size_t size = batch["size"].get<size_t>();
    // The size counts events from the front of the outbox, so it cannot exceed what was read: 99
    // with two events kept is refused and batchSize stays 0.
    if (BatchIdFits(id) && size > 0 && size <= std::min(EventBatch, outbox_->events.size())) {
      outbox_->batchId = id;
      outbox_->batchSize = size;
    } else {
      Ctx().log.Info("score server: the waiting batch of analytics events did not read back; its events go in a new one");
    }
  } else if (!batch.is_object() || !batch.empty()) {
    Ctx().log.Info("score server: the waiting batch of analytics events did not read back; its events go in a new one");
  }
}

ServerGameServices::~ServerGameServices() {
  // The transport goes first, so that its callbacks no longer reach Deliver() while the outbox is
  // written.
  transport_.reset();
  // A batch cut off on its way is sent again next time under its id: the server keeps it once.
  outbox_->inFlight = 0;
  KeepEvents();
}

// Events and batch entry are written before one Save(), because the batch's size has a meaning
// only against the events stored with it.
void ServerGameServices::KeepEvents() {
  if (!outbox_->dirty) return;
  std::string text = "[";
  for (size_t i = 0; i < outbox_->events.size(); ++i) text += (i ? "," : "") + outbox_->events[i];
  text += "]";
  store_->SetString(EventsKey, text);
  if (outbox_->batchSize > 0)
    store_->SetString(EventBatchKey, json{{"id", outbox_->batchId}, {"size", outbox_->batchSize}}.dump());
  else
    store_->DeleteKey(EventBatchKey);
  store_->Save();
  outbox_->dirty = false;
  eventsKeptAt_ = std::chrono::steady_clock::now();
}

// Works byte by byte, so a letter outside ASCII becomes one '_' per byte: "Zoë!" in UTF-8 gives
// "Zo___". The cut at 16 comes before the trimming, and a result that trimming leaves under 3
// characters becomes "Player".
std::string ServerGameServices::ShownName(const std::string& wanted) {
  std::string name;
  for (char c : wanted) {
    if (name.size() == 16) break;
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.' || c == ' ';
    name += ok ? c : '_';
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(name.begin());
  if (name.size() < 3) name = "Player";
  return name;
}

bool ServerGameServices::Registered() const { return !Ctx().store->GetString(TokenKey).empty(); }

size_t ServerGameServices::PendingPosts() const { return ReadPending().size(); }

void ServerGameServices::Deliver(std::function<void()> answer) {
  std::lock_guard lock(answersMutex_);
  answers_.push_back(std::move(answer));
}

void ServerGameServices::Poll() {
  std::vector<std::function<void()>> ready;
  {
    std::lock_guard lock(answersMutex_);
    // Swapped out so that the lock is free while the answers run: an answer may send a request,
    // and a transport that replies at once would lock this mutex again through Deliver().
    ready.swap(answers_);
  }
  for (auto& answer : ready) answer();
  std::vector<Taken> taken;
  // Swapped out too: a done callback that reports another run then adds to a fresh list, not to
  // the one being walked.
  taken.swap(toTake_);
  for (auto& t : taken) Queue(t.board, t.score, t.journal(), std::move(t.done));
  // Queue() clears retryAt_, so a run taken just above can leave in this same call if no post or
  // registration is on its way.
  if (!flushing_ && !registering_ && std::chrono::steady_clock::now() >= retryAt_ && !ReadPending().empty()) Flush();
  SendEvents();
  // Kept in the store now and then rather than at every event: one write per event would be a
  // database transaction on the frame each time.
  if (outbox_->dirty && std::chrono::steady_clock::now() >= eventsKeptAt_ + eventInterval_) KeepEvents();
}

void ServerGameServices::SendEvents() {
  EventOutbox& box = *outbox_;
  const auto now = std::chrono::steady_clock::now();
  // One batch at a time: its events stay in the outbox until the answer has run, so a second
  // request would carry the same ones.
  if (box.inFlight > 0 || box.events.empty() || registering_ || now < eventsAt_) return;
  if (!Registered()) {
    // A game started straight into a level never signed in: the events register it.
    if (now >= retryAt_) Register();
    return;
  }
  if (box.batchSize == 0) {
    // A new batch is kept with its id before it goes, so that a kill on its way cannot rename it.
    box.batchSize = std::min(EventBatch, box.events.size());
    box.batchId = NewBatchId();
    box.dirty = true;
    KeepEvents();
  }
  const size_t count = box.batchSize;
  std::string body = "{\"batch\":" + json(box.batchId).dump() + ",\"events\":[";
  for (size_t i = 0; i < count; ++i) body += (i ? "," : "") + box.events[i];
  body += "]}";
  box.inFlight = count;
  eventsAt_ = now + eventInterval_;
  transport_->Send({"POST", "/v1/events", std::move(body), Ctx().store->GetString(TokenKey)}, [this, count](HttpResponse r) {
    Deliver([this, count, r = std::move(r)] {
      EventOutbox& box = *outbox_;
      box.inFlight = 0;
      // batchId and batchSize are left alone, so the same batch goes again with the new token.
      if (r.status == 401) {
        Forget();
        return;
      }
      if (Retryable(r.status)) {
        // With the default interval the waits are 5, 10, 20, 40, 80, 160 and then 300 seconds.
        eventsAt_ = std::chrono::steady_clock::now() + eventsDelay_;
        eventsDelay_ = std::min<std::chrono::milliseconds>(eventsDelay_ * 2, std::chrono::minutes(5));
        return;
      }
      // Taken, or refused as it stands (it would be refused again): the batch leaves the outbox.
      if (r.status != 202) Ctx().log.Info("score server: a batch of analytics events was refused (status " +
                                          std::to_string(r.status) + "): " + r.body.substr(0, 200));
      // Add() drops nothing ahead of the batch's end, so the first count events are still the ones
      // that were sent.
      box.events.erase(box.events.begin(), box.events.begin() + static_cast<std::ptrdiff_t>(std::min(count, box.events.size())));
      box.batchSize = 0;
      box.batchId.clear();
      box.dirty = true;
      eventsDelay_ = eventInterval_;
      // Kept at once: a store that still named this batch would make the next session send it
      // again.
      KeepEvents();
    });
  });
}

void ServerGameServices::Forget() {
  // The server no longer knows this install: register again; what waits, waits.
  Ctx().store->DeleteKey(TokenKey);
  Ctx().store->Save();
  Register();
}

void ServerGameServices::Later() {
  // The waits are 2, 4, 8, 16, 32, 64 and then 120 seconds, shared by registrations and posts.
  retryAt_ = std::chrono::steady_clock::now() + retryDelay_;
  retryDelay_ = std::min(retryDelay_ * 2, std::chrono::seconds(120));
}

void ServerGameServices::Authenticate(std::function<void(bool)> done) {
  // Signed in on this device at once; the server registration follows when it can.
  local_->Authenticate(std::move(done));
  if (!Registered()) Register();
}

void ServerGameServices::Register() {
  // Sign-in, events, posts and a 401 can each ask for a registration; the flag folds them into one
  // request until its answer has run.
  if (registering_) return;
  registering_ = true;
  transport_->Send({"POST", "/v1/players", json{{"name", name_}}.dump(), ""}, [this](HttpResponse r) {
    Deliver([this, r = std::move(r)] {
      registering_ = false;
      const json body = json::parse(r.body, nullptr, false);
      if (r.status == 201 && body.is_object() && body.value("token", "") != "") {
        Ctx().store->SetString(TokenKey, body.value("token", ""));
        Ctx().store->SetString(PlayerIdKey, body.value("player_id", ""));
        Ctx().store->Save();
        Ctx().log.Info("score server: registered as " + name_);
        retryDelay_ = std::chrono::seconds(2);
        retryAt_ = {};
        return;
      }
      Ctx().log.Info("score server: registration failed (status " + std::to_string(r.status) + "), tried again later");
      // The posts stay in the store and are sent later; their callbacks hear false now and nothing
      // after that.
      Later();
      // Nobody is waiting on a registration that failed.
      for (auto& [journal, callback] : waiting_)
        if (callback) callback(false);
      waiting_.clear();
    });
  });
}

void ServerGameServices::ReportScore(long long score, const std::string& board, std::function<void(bool)> done) {
  local_->ReportScore(score, board, std::move(done));
}

void ServerGameServices::ReportRun(long long score, const std::string& board, std::function<std::string()> journal,
                                   std::function<void(bool)> done) {
  // The device's own board keeps the run too: it is what shows while the server is out of reach.
  local_->ReportScore(score, board, nullptr);
  if (!journal) {
    if (done) done(false);
    return;
  }
  toTake_.push_back({board, score, std::move(journal), std::move(done)});
}

void ServerGameServices::Queue(const std::string& board, long long score, const std::string& journal,
                               std::function<void(bool)> done) {
  if (journal.empty()) {
    Ctx().log.Info("score server: the run has no journal; it stays on this device");
    if (done) done(false);
    return;
  }
  json pending = ReadPending();
  const std::string encoded = Base64Encode(journal);
  pending.push_back({{"leaderboard", board}, {"score", score}, {"journal", encoded}});
  // A 21st post pushes out the first.
  while (pending.size() > MaxPending) {
    Ctx().log.Info("score server: too many posts waiting; the oldest is dropped");
    pending.erase(pending.begin());
  }
  WritePending(pending);
  // The encoded journal is the key because Flush() reads the same text from the stored post and
  // passes it to Answer().
  if (done) waiting_[encoded] = std::move(done);
  retryAt_ = {};
}

// Calls back at most once per entry. After a retryable failure has answered false, the later
// success finds no entry and returns.
void ServerGameServices::Answer(const std::string& journal, bool accepted) {
  auto it = waiting_.find(journal);
  if (it == waiting_.end()) return;
  auto callback = std::move(it->second);
  waiting_.erase(it);
  if (callback) callback(accepted);
}

// Sends the oldest post only, with its board and journal but not the stored score. The answer
// starts the next one.
void ServerGameServices::Flush() {
  if (!Registered()) {
    Register();
    return;
  }
  const json pending = ReadPending();
  if (pending.empty()) return;
  const json head = pending.front();
  flushing_ = true;
  HttpRequest request{"POST", "/v1/runs",
                      json{{"leaderboard", head.value("leaderboard", "")}, {"journal", head.value("journal", "")}}.dump(),
                      Ctx().store->GetString(TokenKey)};
  transport_->Send(std::move(request), [this, journal = head.value("journal", "")](HttpResponse r) {
    Deliver([this, journal, r = std::move(r)] {
      flushing_ = false;
      const json body = json::parse(r.body, nullptr, false);
      const std::string error = body.is_object() ? body.value("error", "") : "";
      if (r.status == 401) {
        Forget();
        return;
      }
      if (Retryable(r.status)) {
        Ctx().log.Info("score server: a post waits (status " + std::to_string(r.status) + ")");
        Later();
        Answer(journal, false);
        return;
      }
      // Accepted, or refused for good (a duplicate was accepted before): it leaves the queue.
      json pending = ReadPending();
      for (auto it = pending.begin(); it != pending.end(); ++it)
        if (it->value("journal", "") == journal) {
          pending.erase(it);
          break;
        }
      WritePending(pending);
      retryDelay_ = std::chrono::seconds(2);
      if (r.status == 201)
        Ctx().log.Info("score server: run accepted with " + std::to_string(body.value("score", 0LL)) + " points");
      else if (error != "duplicate")
        Ctx().log.Info("score server: run refused (" + error + "): " + (body.is_object() ? body.value("message", "") : ""));
      Answer(journal, r.status == 201 || error == "duplicate");
      // The next answer runs in a later Poll(), so a long queue does not nest calls.
      if (!pending.empty()) Flush();
    });
  });
}

void ServerGameServices::LoadScores(const std::string& board,
                                    std::function<void(std::vector<LeaderboardScore>)> done) {
  // Not held back by a missing token or by retryAt_: each call sends a request.
  transport_->Send({"GET", "/v1/boards/" + board + "?top=10", "", Ctx().store->GetString(TokenKey)},
                   [this, board, done = std::move(done)](HttpResponse r) mutable {
                     Deliver([this, board, done = std::move(done), r = std::move(r)]() mutable {
                       const json body = json::parse(r.body, nullptr, false);
                       if (r.status != 200 || !body.is_object() || !body.contains("top") || !body["top"].is_array()) {
                         // Out of reach: the device's own board meanwhile.
                         local_->LoadScores(board, std::move(done));
                         return;
                       }
                       std::vector<LeaderboardScore> scores;
                       for (const auto& line : body["top"])
                         if (line.is_object())
                           scores.push_back({line.value("name", ""), line.value("score", 0LL), line.value("rank", 0)});
                       if (done) done(std::move(scores));
                     });
                   });
}

}  // namespace engine
