#pragma once
// What the server tests share: the one server of the test program, temporary folders and
// entries whose records hold keys in known places.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "history/history_store.h"
#include "pg_test_server.h"

namespace kesta::history::testing {

// What a store told, in order.
struct Notices {
  std::vector<std::string> messages;
  std::function<void(const std::string&)> Collect() {
    return [this](const std::string& m) { messages.push_back(m); };
  }
  std::string All() const {
    std::string all;
    for (const auto& m : messages) all += m + "\n";
    return all;
  }
};

// Started on first use, stopped when the test program ends.
PgTestServer& Server();

// Skips the test only when PostgreSQL is not installed; a server that does not start fails it.
#define KESTA_REQUIRE_SERVER()                                                        \
  do {                                                                                \
    if (!::kesta::history::testing::Server().Installed())                             \
      GTEST_SKIP() << ::kesta::history::testing::Server().Problem();                  \
    ASSERT_TRUE(::kesta::history::testing::Server().Running())                        \
        << ::kesta::history::testing::Server().Problem();                             \
  } while (false)

// Restarts the shared server however a test that stopped it ends.
struct RestartAtEnd {
  ~RestartAtEnd() {
    if (!Server().Running()) Server().Start();
  }
};

struct TempFolder {
  TempFolder();
  ~TempFolder();
  std::filesystem::path path;
};

// The key slot of the FIM-72 page that holds key `keyNumber` of `apartment`.
int SlotOf(int apartment, int keyNumber = 1);

// A FIM-72 chip read whose record holds each `(apartment, key code)`.
Entry ReadEntry(const std::string& label, const std::vector<std::pair<int, std::uint32_t>>& keys,
                const std::string& computer = {});

}  // namespace kesta::history::testing
