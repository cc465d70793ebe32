// What the server's database tests share: one server per test suite run against the cluster of
// with_postgres.sh, registered players, and the programs' paths.
#pragma once
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server_process.h"

namespace server {

// Runs one server process for a test suite, on the database that COREFALL_TEST_DATABASE names, and
// gives tests HTTP clients and registered players for it. SetUpTestSuite puts the process in the
// static server_, and Client and Register go to its port unless given another one. An unset
// variable reads as an empty string, which the set-up refuses before it starts anything.
inline std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

struct Player {
  std::string id, token, name;
  httplib::Headers Auth() const { return {{"Authorization", "Bearer " + token}}; }
};

class ServerTest : public ::testing::Test {
 public:
  // The one web page origin the suite's server lets call from a browser.
  static constexpr const char* AllowedOrigin = "https://play.corefall.test";
  static std::string Database() { return Env("COREFALL_TEST_DATABASE"); }
  static std::string ServerProgram() { return COREFALL_SERVER_PROGRAM; }
  static std::vector<std::string> WithLevels(std::vector<std::string> args) {
    args.insert(args.end(), {"--levels", COREFALL_LEVELS_FILE, "--replayer", COREFALL_REPLAY_PROGRAM});
    return args;
  }

  static void SetUpTestSuite() {
    ASSERT_FALSE(Database().empty()) << "run through with_postgres.sh, which makes the cluster";
    // All tests call from one loopback address, so these limits sit far above the server's
    // defaults (50 requests a second by address, 5 by player).
    server_ = std::make_unique<ServerProcess>(ServerProgram(), Database(),
                                              WithLevels({"--address-rate", "1000", "--address-burst", "2000",
                                                          "--player-rate", "1000", "--player-burst", "2000",
                                                          "--register-rate", "1000", "--register-burst", "2000",
                                                          "--allow-origin", AllowedOrigin}));
  }
  static void TearDownTestSuite() { server_.reset(); }

  static int Port() { return server_->port(); }
  static httplib::Client Client(int port = 0) {
    httplib::Client c("127.0.0.1", port ? port : Port());
    c.set_read_timeout(60, 0);
    return c;
  }
  // A failed registration is recorded without ending the test: the caller goes on with a Player
  // whose id and token are empty.
  static Player Register(const std::string& name, int port = 0) {
    auto res = Client(port).Post("/v1/players", nlohmann::json{{"name", name}}.dump(), "application/json");
    if (!res || res->status != 201) {
      ADD_FAILURE() << "registration of " << name << " failed";
      return {};
    }
    const auto body = nlohmann::json::parse(res->body);
    return {body["player_id"], body["token"], name};
  }
  // Restarts the shared server (same database).
  static void Restart() {
    // The old process must be gone before the new one starts on the same database. The new one
    // picks its own free port, so clients made earlier no longer reach it.
    server_.reset();
    SetUpTestSuite();
  }

 protected:
  static inline std::unique_ptr<ServerProcess> server_;
};

}  // namespace server
