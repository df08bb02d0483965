#!/usr/bin/env bash
# Runs the suites that start the simulator as a process of its own or use a pseudo-terminal
# RUNS times on a loaded machine (a busy loop per LOOPS, a disk writer) and counts the failures
# of each. These suites must hold on a busy machine: a failure here is a fault to find, never a
# case for a retry.
#
#   scripts/under_load.sh BUILD_DIR [RUNS] [LOOPS]
set -u
build=${1:?usage: scripts/under_load.sh BUILD_DIR [RUNS] [LOOPS]}
runs=${2:-10}
loops=${3:-4}
bin="$(cd "$build" && pwd)/bin"
source_dir=$(cd "$(dirname "$0")/.." && pwd)
logs=$(mktemp -d /tmp/kesta-under-load-XXXXXX)
export QT_QPA_PLATFORM=offscreen

load_pids=()
stop_load() {
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -f "$logs/disk"
}
trap stop_load EXIT
for ((i = 0; i < loops; ++i)); do
  (while :; do :; done) &
  load_pids+=($!)
done
(while :; do dd if=/dev/zero of="$logs/disk" bs=1M count=200 conv=fsync 2>/dev/null; done) &
load_pids+=($!)

ui_filter='ChipCommands.CancelDuringASilentReadBringsTheWindowBackAtOnce'
ui_filter+=':ChipCommands.ClosingTheWindowDuringATransferAsksThenStopsAndCloses'
ui_filter+=':WindowHistoryServer.AServerSettingDuringACompareWaitsForTheReadWhichIsRecorded'
ui_filter+=':KeyReadersTest.AfterACancelledReadTheReaderReadsTouchedKeys'
ui_filter+=':OtherPort.AChipIsReadThroughAPortTypedThere'
ui_filter+=':WindowHabits.FindAdapterTriesEachPortAndChoosesTheOneThatAnswers'

# name|command
suites=(
  "link|$bin/kesta_link_tests --gtest_filter=PtyExchange.*:PtyPort.*:Tool*:BoundedCall.*"
  "sim|$bin/kesta_sim_tests --gtest_filter=AdapterSimProcess.*"
  "capture|$bin/kesta_capture_tests --gtest_filter=KeyCaptureOverPty.*"
  "cli_tool_commands|bash $source_dir/tests/cli/tool_commands.sh $bin/kesta-px-cli $bin/kesta-px-adapter-sim"
  "cli_history_odd_files|bash $source_dir/tests/history/history_odd_files.sh $bin/kesta-px-cli $bin/kesta-px-adapter-sim"
  "cli_history_over_pty|bash $source_dir/tests/history/history_tool.sh $bin/kesta-px-cli $bin/kesta-px-adapter-sim"
)
[[ -x $bin/kesta_ui_tests ]] && suites+=("ui|$bin/kesta_ui_tests --gtest_filter=$ui_filter")

declare -A failures
for ((run = 1; run <= runs; ++run)); do
  for suite in "${suites[@]}"; do
    name=${suite%%|*}
    command=${suite#*|}
    if ! (cd "$logs" && $command) >"$logs/$name.$run.log" 2>&1; then
      failures[$name]=$((${failures[$name]:-0} + 1))
      echo "run $run: $name FAILED ($logs/$name.$run.log)"
    fi
  done
  echo "run $run done, load $(cut -d' ' -f1 /proc/loadavg)"
done
for suite in "${suites[@]}"; do
  name=${suite%%|*}
  echo "$name: $runs runs, ${failures[$name]:-0} failures"
done
