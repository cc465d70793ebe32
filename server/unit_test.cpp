// The server's parts that need no database: names, rate limits, the replay pool's limits, and the
// base64 the journals travel in.
#include <gtest/gtest.h>

#include <atomic>

#include "crypto.h"
#include "engine/base64.h"
#include "player_name.h"
#include "rate_limiter.h"
#include "replay_pool.h"

namespace server {
namespace {

// Checks each part by calling it directly, without a running server. The rate limiter tests pass
// in their own time points, so they need no sleeping and give exact waits. The replay tests start
// real shell children that answer with a JSON line, crash or hang, while the pool test swaps the
// child for a function that blocks until released, so that it decides when workers and queue are
// full.
TEST(PlayerName, LengthAndCharacters) {
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"Ann", true},         {"Jo", false},      {"sixteen_chars_ok", true}, {"seventeen_chars_x", false},
               {"a.b-c_d 9", true},   {" Ann", false},    {"Ann ", false},            {"Ann\n", false},
               {"Ann'; DROP", false}, {"\xc3\xa9tienne", false}, {"", false}};
  // The result is a C string whose first character is zero when the name is accepted.
  for (const auto& c : cases) EXPECT_EQ(*PlayerNameProblem(c.name) == 0, c.ok) << c.name;
}

TEST(RateLimiter, BurstThenSteadyRatePerKey) {
  RateLimiter limiter(2.0, 3.0);
  const auto t0 = RateLimiter::Clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Allow("a", t0));
  double wait = 0;
  EXPECT_FALSE(limiter.Allow("a", t0, &wait));
  // The bucket is empty and refills at 2 a second, so the next request is due after 1 / 2 = 0.5 s.
  EXPECT_NEAR(wait, 0.5, 1e-9);
  EXPECT_TRUE(limiter.Allow("b", t0)) << "keys have their own buckets";
  EXPECT_TRUE(limiter.Allow("a", t0 + std::chrono::milliseconds(500)));
  EXPECT_FALSE(limiter.Allow("a", t0 + std::chrono::milliseconds(500)));
  // A long pause refills only up to the burst.
  const auto later = t0 + std::chrono::seconds(60);
  // 60 s at 2 a second would be 120 requests; the burst of 3 caps it.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Allow("a", later));
  EXPECT_FALSE(limiter.Allow("a", later));
}

TEST(RateLimiter, ManyKeysStayBounded) {
  RateLimiter limiter(1.0, 1.0, 100);
  const auto t0 = RateLimiter::Clock::now();
  EXPECT_TRUE(limiter.Allow("held", t0));
  // Ten times the limit of 100 keys, all spent at one instant, so none of them has refilled when
  // "spent" arrives.
  for (int i = 0; i < 1000; ++i) limiter.Allow("k" + std::to_string(i), t0 + std::chrono::seconds(2));
  // "held" refilled long ago and may be dropped; a spent key must still be refused.
  EXPECT_TRUE(limiter.Allow("spent", t0 + std::chrono::seconds(2)));
  EXPECT_FALSE(limiter.Allow("spent", t0 + std::chrono::seconds(2)));
}

TEST(Base64, RoundTripsEveryLengthAndRefusesJunk) {
  std::string bytes;
  for (int i = 0; i < 40; ++i) {
    const std::string encoded = engine::Base64Encode(bytes);
    EXPECT_EQ(encoded.size() % 4, 0u);
    EXPECT_EQ(engine::Base64Decode(encoded), bytes);
    // Lengths 0 to 39 meet every padding case, and the bytes (200, 237, 18, ...) include values
    // above 127.
    bytes += static_cast<char>(i * 37 + 200);
  }
  EXPECT_EQ(engine::Base64Encode("hello"), "aGVsbG8=");
  // In order: padding missing, a character outside the alphabet, a single data character (6 bits,
  // less than a byte), and data after padding.
  for (const char* bad : {"aGVsbG8", "aGVs*G8=", "a===", "aG=v"}) EXPECT_FALSE(engine::Base64Decode(bad)) << bad;
}

TEST(Crypto, DigestIsSha256AndSecretsDiffer) {
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string a = RandomHex(32), b = RandomHex(32);
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
}

// The pool's real child processes, with a shell standing in for the replay program.
ReplayFunction Shell(const std::string& script, int ms) { return ChildProcessReplayer("/bin/sh", {"-c", script}, std::chrono::milliseconds(ms)); }

TEST(ChildProcessReplayer, ReadsTheAnswerLineAndFeedsTheJournal) {
  // The shell's read takes the line without its newline, so ${#j} is 5 for "12345\n" and comes
  // back as the score.
  const ReplayAnswer ok = Shell(
      R"(read j; echo "{\"ok\":true,\"level\":7,\"score\":${#j},\"claimed_score\":5,\"ended\":\"lost\",\"leaderboard\":\"b\"}")",
      5000)("12345\n");
  ASSERT_EQ(ok.kind, ReplayAnswer::Kind::Ok) << ok.message;
  EXPECT_EQ(ok.outcome.level, 7);
  EXPECT_EQ(ok.outcome.score, 5) << "the child read the journal from its input";
  EXPECT_EQ(ok.outcome.ended, "lost");
  EXPECT_EQ(ok.outcome.leaderboard, "b");

  const ReplayAnswer refused =
      Shell(R"(cat >/dev/null; echo '{"ok":false,"error":"unknown_level_file","message":"no such file"}')", 5000)("x");
  EXPECT_EQ(refused.kind, ReplayAnswer::Kind::Refused);
  EXPECT_EQ(refused.error, "unknown_level_file");

  EXPECT_EQ(Shell("exit 3", 5000)("x").kind, ReplayAnswer::Kind::Failed) << "no answer line";
  // $$ is the shell's own process id, so the child dies by a signal rather than with an exit code.
  EXPECT_EQ(Shell("kill -SEGV $$", 5000)("x").kind, ReplayAnswer::Kind::Failed);
  EXPECT_EQ(ChildProcessReplayer("/no/such/replayer", {}, std::chrono::milliseconds(500))("x").kind,
            ReplayAnswer::Kind::Failed);
}

TEST(ChildProcessReplayer, AJournalLargerThanAPipeGoesThrough) {
  const std::string big(1 << 20, 'j');
  // The child answers with the number of bytes it counted, so a journal cut short shows as a score
  // below 1048576.
  const ReplayAnswer a = Shell(R"(n=$(wc -c); echo "{\"ok\":true,\"score\":$n,\"ended\":\"won\"}")", 10000)(big);
  ASSERT_EQ(a.kind, ReplayAnswer::Kind::Ok);
  EXPECT_EQ(a.outcome.score, static_cast<long long>(big.size()));
}

TEST(ChildProcessReplayer, AReplayPastItsLimitIsKilled) {
  const auto start = std::chrono::steady_clock::now();
  // exec turns the shell itself into the sleep, so killing the child leaves no sleeping grandchild
  // behind.
  const ReplayAnswer a = Shell("exec sleep 30", 300)("x");
  EXPECT_EQ(a.kind, ReplayAnswer::Kind::Timeout);
  EXPECT_EQ(a.error, "replay_timeout");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(ReplayPool, RunsAtMostItsWorkersAtOnceAndRefusesBeyondItsQueue) {
  std::atomic<int> running{0}, most{0};
  std::atomic<bool> release{false};
  ReplayPool pool(
      [&](const std::string&) {
        const int now = ++running;
        // A failed exchange reloads seen, so the loop ends once now is stored or another worker
        // has recorded a count at least as high.
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --running;
        ReplayAnswer a;
        a.kind = ReplayAnswer::Kind::Ok;
        return a;
      },
      2, 3);
  std::vector<std::future<ReplayAnswer>> futures;
  for (int i = 0; i < 2; ++i) futures.push_back(pool.Submit("j"));
  while (running < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Both workers are already busy, so these three stay queued and fill it. Without the wait above,
  // one of the first two could still hold a queue place.
  for (int i = 0; i < 3; ++i) futures.push_back(pool.Submit("j"));
  auto refused = pool.Submit("j");
  // No worker can finish before release is set, so an answer that is ready at once must come from
  // the refusal itself.
  ASSERT_EQ(refused.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(refused.get().kind, ReplayAnswer::Kind::Busy);
  release = true;
  for (auto& f : futures) EXPECT_EQ(f.get().kind, ReplayAnswer::Kind::Ok);
  EXPECT_EQ(most, 2);
}

}  // namespace
}  // namespace server
