/*
 * Tests the adapter search. FindAdapter walks the port list in order, probes each port and reports
 * progress once per tried port, stops at the first port that answers and returns its index, or
 * nothing if none answers. The search's texts are checked too, and ProbeSerialAdapter must turn
 * down both a path that doesn't exist and a device that isn't a terminal.
 */
#include "app/adapter_search.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kesta {
namespace {

const std::vector<PortInfo> kPorts = {{"/dev/ttyS0", ""}, {"/dev/ttyUSB0", "USB-Serial Controller"}, {"/dev/ttyUSB1", "FTDI"}};

TEST(FindAdapter, TriesThePortsInOrderAndStopsAtTheFirstThatAnswers) {
  // answering runs one past the end. Values 0 to 2 make that port answer; 3 (kPorts.size()) makes
  // none answer, so every port is tried and nothing is found.
  for (std::size_t answering = 0; answering <= kPorts.size(); ++answering) {
    std::vector<std::string> tried;
    std::vector<std::string> progress;
    const auto found = FindAdapter(
        kPorts,
        [&](const std::string& device) {
          tried.push_back(device);
          return answering < kPorts.size() && device == kPorts[answering].device;
        },
        [&](std::size_t index, std::size_t count, const PortInfo& port) {
          progress.push_back(SearchProgressText(index, count, port));
        });
    // For example, with port 1 answering, ports 0 and 1 are tried, so there are 2 tries. With no
    // port answering there are 3.
    const std::size_t expectedTries = answering < kPorts.size() ? answering + 1 : kPorts.size();
    ASSERT_EQ(tried.size(), expectedTries);
    ASSERT_EQ(progress.size(), expectedTries) << "a progress line before every port";
    for (std::size_t i = 0; i < tried.size(); ++i) EXPECT_EQ(tried[i], kPorts[i].device);
    if (answering < kPorts.size()) {
      EXPECT_EQ(found, answering);
    } else {
      EXPECT_FALSE(found.has_value());
    }
  }
  // An empty list finds nothing even with a probe that says yes to anything. This call passes no
  // progress callback.
  EXPECT_FALSE(FindAdapter({}, [](const std::string&) { return true; }).has_value());
}

TEST(FindAdapter, TheTextsNameThePortAndWhatItIs) {
  // Index 1 of 3 reads as "2 из 3" because the count starts from one, and the device shows without
  // its /dev/ part.
  EXPECT_EQ(SearchProgressText(1, 3, kPorts[1]), "Поиск адаптера: ttyUSB0 — USB-Serial Controller (2 из 3)...");
  EXPECT_EQ(SearchFoundText(kPorts[2]), "Адаптер найден: ttyUSB1 — FTDI");
}

TEST(ProbeSerialAdapter, APortThatCannotBeOpenedOrIsNoTerminalDoesNotAnswer) {
  testing::TempDir dir;
  EXPECT_FALSE(ProbeSerialAdapter((dir / "no-such-device").string()));
  // /dev/null opens but is not a terminal, so it must not count as an adapter.
  EXPECT_FALSE(ProbeSerialAdapter("/dev/null"));
}

}  // namespace
}  // namespace kesta
