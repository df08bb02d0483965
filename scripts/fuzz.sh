#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for SECONDS (60 unless given),
# one after another, then prints the executions per target.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# Each target starts from its committed seeds (fuzz/corpus/NAME) and keeps what it finds in
# build/fuzz/corpus/NAME; an input that fails is saved in build/fuzz/crashes/ and the script ends
# with status 1. Add such an input to fuzz/corpus/NAME once it is fixed: the sanitizer test build
# runs every corpus file as a test. Every run is also added to build/fuzz/executions.log.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

seconds=${1:-60}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(layouts data_file conversions chip_answers capture_frames sim_frames)
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]/#/fuzz_}"

out=build/fuzz
mkdir -p "$out/crashes" "$out/logs"
declare -A executions
failed=()
for name in "${targets[@]}"; do
  mkdir -p "$out/corpus/$name"
  log="$out/logs/$name.log"
  echo "=== fuzz_$name for ${seconds}s"
  status=0
  "$out/bin/fuzz_$name" "$out/corpus/$name" "fuzz/corpus/$name" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$out/crashes/$name-" -rss_limit_mb=2048 >"$log" 2>&1 || status=$?
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  executions[$name]=${runs:-0}
  echo "$(date -u +%FT%TZ) $name ${seconds}s ${runs:-0}" >>"$out/executions.log"
  if ((status != 0)); then
    failed+=("$name")
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -5 || true
  fi
done

echo
echo "Executions per target:"
total=0
for name in "${targets[@]}"; do
  printf '  %-16s %12d\n' "$name" "${executions[$name]}"
  total=$((total + executions[$name]))
done
printf '  %-16s %12d\n' total "$total"
if ((${#failed[@]})); then
  echo "Failed: ${failed[*]} (inputs in $out/crashes/, logs in $out/logs/)"
  exit 1
fi
