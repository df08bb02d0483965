#!/usr/bin/env bash
# The history's field scenarios, run for real with their numbers printed: programs opening the
# history while another checkpoints a ~6 MB log, a damaged page followed by five reads, export
# onto the history, Cyrillic search. (The window with eight tools at once is the UI test
# History.TheWindowSavingWhileToolsReadAndRelabelLosesNothingAndGoesOn, run long with
# KESTA_HISTORY_TOOLS=8 KESTA_HISTORY_ROUNDS=50.)
# Usage: scripts/history_scenarios.sh BUILD_BIN_FOLDER   (needs the sqlite3 command)
set -euo pipefail
bin=$(realpath "$1")
cli=$bin/kesta-px-cli
sim=$bin/kesta-px-adapter-sim
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cd "$work"
export KESTA_PX_HISTORY=$work/history.sqlite KESTA_PX_UNIT_DELAY_US=0
fail() { echo "scenario: $*"; exit 1; }

"$cli" new --type 0 blank.kst
"$cli" convert blank.kst blank.bin --type 0
coproc SIM { exec "$sim" --chip 24c16 --image blank.bin --link "$work/kpx" --fast; }
read -r -t 5 device <&"${SIM[0]}" || fail "the simulator did not start"
read_chip() { "$cli" read --port "$work/kpx" --chip 24c16 --type 0 "$@" 2>> reads.err; }

echo "== 20 reads labelled \"ул. Ленина 5\""
for i in $(seq 1 20); do read_chip --label "ул. Ленина 5" r$i.kst; done
echo "search ленина: $("$cli" history list --search ленина | wc -l) of 20"

echo "== export onto the history"
id=$("$cli" history list --json | grep -o '"id": "[0-9a-f]*"' | head -1 | cut -d'"' -f4)
s=0; "$cli" history --history history.sqlite export "$id" history.sqlite 2> /dev/null || s=$?
echo "export exit $s, entries after: $("$cli" history list | wc -l)"

echo "== 14 programs opening while another checkpoints a ~6 MB log, 20 rounds"
failed=0
for round in $(seq 1 20); do
  sqlite3 history.sqlite "PRAGMA busy_timeout = 10000; CREATE TABLE IF NOT EXISTS scratch (b BLOB);
    WITH RECURSIVE n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 750)
    INSERT INTO scratch SELECT randomblob(8192) FROM n;
    PRAGMA wal_checkpoint(TRUNCATE); DELETE FROM scratch; VACUUM;" > /dev/null &
  pids=($!)
  for p in $(seq 1 14); do
    ("$cli" history list > /dev/null 2>> opens.err || echo x >> opens.failed) &
    pids+=($!)
  done
  wait "${pids[@]}"
done
[[ -f opens.failed ]] && failed=$(wc -l < opens.failed)
aside=$(ls | grep -c damaged || true)
echo "opens: 280, failed: $failed, set aside: $aside, entries: $("$cli" history list | wc -l)"

echo "== 8 bytes flipped in the root page of the entries, then 5 reads"
root=$(sqlite3 history.sqlite "SELECT rootpage FROM sqlite_schema WHERE name = 'entries'")
before=$("$cli" history list | wc -l)
printf '\xff\xff\xff\xff\xff\xff\xff\xff' | dd of=history.sqlite bs=1 seek=$(((root - 1) * 4096 + 8)) conv=notrunc status=none
for i in $(seq 1 5); do read_chip --label "после" p$i.kst; done
moved=$(ls | grep 'damaged-[0-9-]*$' || true)
readable=$([[ -n $moved ]] && "$cli" history --history "$moved" list 2> /dev/null | wc -l || echo 0)
after=$("$cli" history list | wc -l)
echo "entries before: $before, readable in the damaged file: $readable, after 5 reads: $after (new: $("$cli" history list --label после | wc -l))"
grep -h "повреждён\|перенесено" reads.err | sort | uniq -c || true
