#!/usr/bin/env bash
# The tool's history as a technician uses it: chips read through kesta-px-adapter-sim on a
# pseudo-terminal, then listed, exported, compared and searched.
set -euo pipefail
cli=$1
sim=$2
work=$(mktemp -d)
cd "$work"
export KESTA_PX_HISTORY=$work/history.sqlite KESTA_PX_UNIT_DELAY_US=0
fail() { echo "history tool: $*"; exit 1; }

# Three chips of type 0 with their own codes; the third holds key 0A 0B 0C in apartment 57
# (slot 6 * 57 = 342 of the record).
"$cli" new --type 0 blank.kst
"$cli" fill-codes blank.kst one.kst --seed 3
"$cli" fill-codes blank.kst two.kst --seed 4
cp two.kst three.kst
printf '\x0c\x0b\x0a\xff' | dd of=three.kst bs=1 seek=$((342 * 4)) conv=notrunc status=none
for name in one two three; do "$cli" convert $name.kst $name.bin --type 0; done

coproc SIM { exec "$sim" --chip 24c16 --image one.bin --link "$work/kpx" --fast --frame-idle 1000; }
sim_pid=$SIM_PID
trap 'kill $sim_pid 2>/dev/null || true; rm -rf "$work"' EXIT
read -r -t 5 device <&"${SIM[0]}" || fail "the simulator did not start"
[[ -n $device ]] || fail "no device"
insert() {
  echo "insert 24c16 $1" >&"${SIM[1]}"
  read -r -t 5 answer <&"${SIM[0]}" || fail "no answer to insert"
}
read_chip() { "$cli" read --port "$work/kpx" --chip 24c16 --type 0 "$@" 2> err.txt; }

# Two reads of different chips under one label, listed with it.
read_chip --label "Ленина 5/2" r1.kst || fail "first read: exit $?"
insert two.bin
read_chip --label "Ленина 5/2" r2.kst || fail "second read: exit $?"
"$cli" history list --json > list.json
[[ $(grep -c '"label": "Ленина 5/2"' list.json) -eq 2 ]] || { cat list.json; fail "the two reads are not listed with their label"; }
grep -q '"operation": "read"' list.json && grep -q '"result": "done"' list.json && grep -q '"chip": "24C16"' list.json ||
  fail "entry fields missing"
second=$(grep -o '"id": "[0-9a-f]*"' list.json | sed -n 1p | cut -d'"' -f4)
first=$(grep -o '"id": "[0-9a-f]*"' list.json | sed -n 2p | cut -d'"' -f4)

# The plain listing speaks the window's words.
"$cli" history list > list.txt
grep -q "  чтение микросхемы  24C16  .*  выполнено  Ленина 5/2" list.txt || { cat list.txt; fail "the listing is not in the window's words"; }
grep -q "Операция: чтение микросхемы" <("$cli" history show "$first") || fail "show: the operation is not in the window's words"
# An id that is nowhere is nothing found (6), a missing file to compare with a file error (2).
status=0; "$cli" history show ffffffff 2> err.txt || status=$?
[[ $status -eq 6 ]] || fail "show of a missing id: exit $status $(cat err.txt)"
status=0; "$cli" history diff "$first" nosuch.kst > /dev/null 2> err.txt || status=$?
[[ $status -eq 2 ]] && grep -q "Файл не найден: nosuch.kst" err.txt || fail "diff with a missing file: exit $status $(cat err.txt)"

# The first entry's export is exactly the first chip, as data file and as image.
"$cli" history export "$first" first.bin
cmp -s first.bin one.bin || fail "the exported image differs from the first chip"
"$cli" history export "${first:0:8}" first.kst
cmp -s first.kst r1.kst || fail "the exported data differ from the first read"

# The two differ in their codes: listed per apartment, exit 6; an entry equals its own file.
status=0
"$cli" history diff "$first" "$second" > diff.txt || status=$?
[[ $status -eq 6 ]] || fail "diff of different chips: exit $status"
grep -q "^кв. 0: код [0-9]\{4\} -> [0-9]\{4\}$" diff.txt || { cat diff.txt; fail "no apartment code change listed"; }
"$cli" history diff "$first" r1.kst > same.txt || fail "an entry and its own file differ"

# A key placed in apartment 57 of one chip is found with its label and apartment.
insert three.bin
read_chip --label "Мира 3/1" r3.kst
"$cli" history find-key "0A 0B 0C" > found.txt || fail "find-key: exit $?"
grep -q "^Мира 3/1	.*	кв. 57, ключ 1$" found.txt || { cat found.txt; fail "the key's place is not named"; }
status=0
"$cli" history find-key 0A0B0D > /dev/null 2>&1 || status=$?
[[ $status -eq 6 ]] || fail "a key found nowhere: exit $status"

# A label set later is what the listing shows.
"$cli" history label "${second:0:10}" "Ленина 5/3"
"$cli" history list --label "Ленина 5/3" | grep -q "^${second:0:12} " || fail "the new label is not listed"

# With the history file read-only a read still succeeds and says the history was not written.
count=$("$cli" history list | wc -l)
chmod a-w history.sqlite
read_chip --label "Мира 3/1" r4.kst || fail "read with a read-only history: exit $?"
grep -q "История не записана" err.txt || { cat err.txt; fail "no warning about the history"; }
cmp -s r4.kst r3.kst || fail "the read's data are wrong"
[[ $("$cli" history list | wc -l) -eq $count ]] || fail "a read-only history changed"
chmod u+w history.sqlite

echo "history tool: ok"
