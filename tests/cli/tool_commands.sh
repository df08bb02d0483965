#!/usr/bin/env bash
# The built kesta-px-cli on real files, as a technician would call it.
set -euo pipefail
cli=$1
sim=$2
work=$(mktemp -d)
sim_pid=
cleanup() {
  [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
fail() { echo "$*"; exit 1; }

# Help is asked for, not a mistake: Russian, on standard output, status 0.
"$sim" --help > help.txt || fail "kesta-px-adapter-sim --help: exit $?"
grep -q "^Использование: kesta-px-adapter-sim" help.txt || fail "the simulator's help is not Russian: $(cat help.txt)"
"$cli" read --help > help.txt || fail "kesta-px-cli read --help: exit $?"
grep -q "read  --port ПОРТ" help.txt || fail "no usage of read: $(cat help.txt)"
# A missing file in the programs' own words, not the C library's English.
status=0
"$cli" info nosuch.kst 2> err.txt || status=$?
[[ $status -eq 2 ]] && grep -q "нет такого файла или папки" err.txt || fail "missing file: exit $status $(cat err.txt)"

"$cli" new --type 6 x.kst
"$cli" convert x.kst x.bin --type 6
[[ $(stat -c %s x.bin) -eq 8194 ]] || { echo "type 6 image is not 8194 bytes"; exit 1; }

head -c 2048 /dev/zero | tr '\0' '\377' > ff.bin
status=0
"$cli" convert ff.bin out.kst --type 0 2> err.txt || status=$?
[[ $status -eq 3 ]] || { echo "blank image: exit $status, expected 3"; exit 1; }
grep -q "Нарушение целостности данных" err.txt || { echo "no integrity message"; exit 1; }

"$cli" convert ff.bin out.kst --type 0 --on-integrity-error continue
# ServicePassword at 10076 and SystemPassword at 10078 read FFFF.
[[ $(od -An -tx1 -j10076 -N4 out.kst | tr -d ' \n') == ffffffff ]] || { echo "passwords are not FFFF"; exit 1; }

# A saved image's type, and a blank 24C16's.
"$cli" identify x.bin > identify.txt || fail "identify x.bin: exit $?"
[[ $(head -1 identify.txt) == "+ ФИМ-72M: 100 %"* ]] || fail "identify x.bin: $(cat identify.txt)"
"$cli" identify ff.bin --chip 24c16 > identify.txt || fail "identify ff.bin: exit $?"
grep -q "Микросхема чистая" identify.txt || fail "identify ff.bin: $(cat identify.txt)"

"$cli" report x.kst
[[ -s report.txt ]] || { echo "no report.txt"; exit 1; }
[[ $(grep -c $'\r$' report.txt) -eq $(wc -l < report.txt) ]] || { echo "report lines do not end in CR LF"; exit 1; }

status=0
"$cli" convert missing.kst y.kst 2> err.txt || status=$?
[[ $status -eq 2 ]] && grep -q "missing.kst" err.txt || { echo "missing input: exit $status"; exit 1; }
# Replacing a file keeps its mode; the output may not be the input.
"$cli" new --type 4 p.kst
chmod 600 p.kst
"$cli" convert x.kst p.kst
[[ $(stat -c %a p.kst) == 600 ]] || fail "convert made p.kst $(stat -c %a p.kst)"
"$cli" fill-codes x.kst p.kst --seed 5
[[ $(stat -c %a p.kst) == 600 ]] || fail "fill-codes made p.kst $(stat -c %a p.kst)"
cp x.kst keep.kst
for args in "report x.kst -o x.kst" "report x.kst -o ./x.kst" "convert x.kst x.kst" "fill-codes x.kst ../${work##*/}/x.kst"; do
  status=0
  # shellcheck disable=SC2086
  "$cli" $args 2> err.txt || status=$?
  [[ $status -eq 1 ]] || fail "$args: exit $status, expected 1"
  grep -q "совпадает с входным" err.txt || fail "$args: no message"
  cmp -s x.kst keep.kst || fail "$args changed x.kst"
done

# Chip images live in a private folder under TMPDIR, which goes on every way out.
export TMPDIR="$work/tmp"
mkdir "$TMPDIR"
leftovers() { ls -A "$TMPDIR"; ls -A | grep '^~dev' || true; }
"$cli" new --type 0 w.kst
status=0
"$cli" write --port "$work/no-such-port" --chip 24c16 --type 0 w.kst 2> err.txt || status=$?
[[ $status -eq 4 ]] || fail "write to a missing port: exit $status"
[[ -z $(leftovers) ]] || fail "write to a missing port left: $(leftovers)"

# The output's folder is checked before the port is touched.
status=0
"$cli" read --port "$work/no-such-port" --chip 24c16 --type 0 "$work/no-such-folder/r.kst" 2> err.txt || status=$?
[[ $status -eq 2 ]] && grep -q "no-such-folder/r.kst" err.txt || fail "read into a missing folder: exit $status"

mkfifo control
"$sim" --chip 24c64 --link "$work/kpx" --fast --frame-idle 1000 < control > sim.out 2>&1 &
sim_pid=$!
exec 3> control
for _ in $(seq 100); do [[ -e $work/kpx ]] && break; sleep 0.05; done
[[ -e $work/kpx ]] || fail "the simulator did not start: $(cat sim.out)"

# A blank chip refused at the integrity question: exit 3, the image gone with the folder.
status=0
KESTA_PX_UNIT_DELAY_US=0 "$cli" read --port "$work/kpx" --chip 24c64 --type 6 r.kst 2> err.txt || status=$?
[[ $status -eq 3 ]] || fail "rejected read: exit $status $(cat err.txt)"
[[ -z $(leftovers) ]] || fail "rejected read left: $(leftovers)"

# The chip's type recognised through the adapter: a blank chip.
KESTA_PX_UNIT_DELAY_US=0 "$cli" identify --port "$work/kpx" --chip 24c64 > identify.txt 2> err.txt || fail "identify: $(cat err.txt)"
grep -qx "Микросхема чистая: все байты FF" identify.txt || fail "identify of a blank chip: $(cat identify.txt)"

# A read that hangs on a chip that does not answer (the adapter answers its check), ended by a
# signal while its image file exists.
echo "fault silence only=Read24C64" >&3
for signal in TERM HUP; do
  KESTA_PX_UNIT_DELAY_US=0 "$cli" read --port "$work/kpx" --chip 24c64 --type 4 r.kst 2> /dev/null &
  pid=$!
  for _ in $(seq 200); do compgen -G "$TMPDIR/kesta-px-*/~dev24c64.tmp" > /dev/null && break; sleep 0.05; done
  compgen -G "$TMPDIR/kesta-px-*/~dev24c64.tmp" > /dev/null || fail "SIG$signal: no image file during the read"
  [[ $(stat -c %a "$TMPDIR"/kesta-px-*) == 700 ]] || fail "the private folder is not 0700"
  kill -s "$signal" "$pid"
  status=0
  wait "$pid" || status=$?
  [[ $status -ne 0 ]] || fail "SIG$signal: the read ended with 0"
  [[ -z $(leftovers) ]] || fail "SIG$signal left: $(leftovers)"
done
echo quit >&3
exec 3>&-
wait "$sim_pid" || true
sim_pid=
echo "tool commands: ok"
