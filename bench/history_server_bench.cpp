// The team's history on a PostgreSQL server that the benchmark starts itself (as the tests do):
// entries sent per second, one at a time and as a backlog that waited offline, and the key
// search over a million entries generated on the server.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "history/pg_history_store.h"
#include "history/synced_history_store.h"
#include "pg_support.h"

namespace kesta::history::testing {
namespace {

// A chip read as the program records it: a 24C16 image and a record with 50 keys.
Entry TypicalRead(int n) {
  std::vector<std::pair<int, std::uint32_t>> keys;
  for (int i = 0; i < 50; ++i) keys.emplace_back(1 + i, static_cast<std::uint32_t>(n * 64 + i) & 0xFFFFFF);
  return ReadEntry("obj-" + std::to_string(n % 500), keys, "bench");
}

bool ServerUp(benchmark::State& state) {
  if (Server().Running()) return true;
  state.SkipWithError(Server().Problem().c_str());
  return false;
}

// One entry straight to the server: its row and its keys in one transaction.
void BM_SendEntry(benchmark::State& state) {
  if (!ServerUp(state)) return;
  static const std::string db = Server().CreateDatabase("bench_send");
  auto server = PgHistoryStore::Open(Server().Uri(db));
  int n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(server->Add(TypicalRead(n++)));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendEntry)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// What a laptop recorded offline, sent when the server answers again: read from the local file
// and sent, entry by entry.
void BM_SendBacklog(benchmark::State& state) {
  if (!ServerUp(state)) return;
  const auto backlog = static_cast<int>(state.range(0));
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string db = Server().CreateDatabase("bench_backlog_" + std::to_string(round++));
    const std::string good = Server().Uri(db);
    const std::string away = "postgresql://kesta@/kesta?host=/nonexistent&port=1";
    TempFolder laptop;
    const auto file = laptop.path / "history.sqlite";
    PgHistoryStore::Open(good);  // the schema
    {
      auto offline = OpenHistory(file, away, {});
      for (int i = 0; i < backlog; ++i) offline->Add(TypicalRead(i));
    }
    state.ResumeTiming();
    auto online = OpenHistory(file, good, {});  // sends everything at start
    state.PauseTiming();
    if (dynamic_cast<SyncedHistoryStore&>(*online).Waiting() != 0) state.SkipWithError("entries still wait");
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * backlog);
}
BENCHMARK(BM_SendBacklog)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// A million entries of 20,000 objects, three keys each, made on the server by generate_series.
const std::string& MillionEntries() {
  static const std::string db = [] {
    const std::string name = Server().CreateDatabase("bench_million");
    PgHistoryStore::Open(Server().Uri(name));
    const std::string problem = Server().Exec(name, R"sql(
      INSERT INTO entries (id, time_utc_ms, operation, chip, intercom_type, file_path, port, outcome, block,
                           message, label, computer, user_name, image_size, has_record)
      SELECT md5(i::text), 1700000000000 + i * 1000, 'read', '24C16', 0, '', '/dev/ttyUSB0', 'done', NULL,
             '', 'obj-' || (i % 20000), 'laptop-' || (i % 7), 'tech', 2048, 1
      FROM generate_series(1, 1000000) AS i;
      INSERT INTO entry_keys (entry_seq, key_code, apartment, key_number, place)
      SELECT e.seq, ((e.seq * 2654435761 + j * 40503) % 16777216)::integer, (e.seq % 100)::integer + j, 1, 'apartment'
      FROM entries e, generate_series(1, 3) AS j;
      ANALYZE;
    )sql");
    if (!problem.empty()) std::fprintf(stderr, "setting up the million entries: %s\n", problem.c_str());
    return name;
  }();
  return db;
}

void BM_FindKeyMillion(benchmark::State& state) {
  if (!ServerUp(state)) return;
  const std::string& db = MillionEntries();
  auto server = PgHistoryStore::Open(Server().Uri(db));
  // A key of the latest entry of an object (the last 20,000 entries are each one's latest), and
  // a key held by none.
  const auto present = static_cast<std::uint32_t>(
      std::stoul(Server().Value(db, "SELECT key_code FROM entry_keys WHERE entry_seq = 990000 LIMIT 1")));
  const std::uint32_t key = state.range(0) ? present : 0xFFFFFE;
  std::size_t places = 0;
  for (auto _ : state) places = server->FindKey(key).size();
  state.counters["places"] = static_cast<double>(places);
  state.counters["entries"] = std::stod(Server().Value(db, "SELECT count(*) FROM entries"));
}
BENCHMARK(BM_FindKeyMillion)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kesta::history::testing
