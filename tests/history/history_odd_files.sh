#!/usr/bin/env bash
# The tool's history with odd files and odd text: search in any case, labels with invalid bytes
# and escape sequences, output onto the history, a damaged or foreign file named with --history,
# no home folder, a history of another user, and the rights of a new history.
set -euo pipefail
cli=$1
sim=$2
work=$(mktemp -d)
chmod 755 "$work"
cd "$work"
export KESTA_PX_HISTORY=$work/history.sqlite KESTA_PX_UNIT_DELAY_US=0
fail() { echo "history odd files: $*"; exit 1; }
status_of() { local s=0; "$@" > out.txt 2> err.txt || s=$?; echo $s; }

"$cli" new --type 0 blank.kst
"$cli" convert blank.kst blank.bin --type 0
coproc SIM { exec "$sim" --chip 24c16 --image blank.bin --link "$work/kpx" --fast; }
sim_pid=$SIM_PID
trap 'kill $sim_pid 2>/dev/null && wait $sim_pid 2>/dev/null; rm -rf "$work" || true' EXIT
read -r -t 5 device <&"${SIM[0]}" || fail "the simulator did not start"
read_chip() { "$cli" read --port "$work/kpx" --chip 24c16 --type 0 "$@" 2> err.txt; }

read_chip --label "ул. Ленина 5" r1.kst
read_chip --label $'bad \xff\xfe label' r2.kst
read_chip --label $'esc \e[31mred' r3.kst

# Search folds Cyrillic case (and ё): typed in any case, the label is found.
for typed in ленина ЛЕНИНА "ул. ленина 5"; do
  [[ $("$cli" history list --search "$typed" | wc -l) -eq 1 ]] || fail "search \"$typed\" does not find the label"
done

# --json is valid UTF-8 whatever the labels hold; the terminal listing never gets an escape.
"$cli" history list --json > list.json
iconv -f UTF-8 -t UTF-8 list.json > /dev/null || fail "--json is not valid UTF-8"
grep -q $'"label": "bad \xef\xbf\xbd\xef\xbf\xbd label"' list.json || fail "invalid bytes not replaced"
grep -q '\\u001b\[31mred' list.json || fail "the escape is not escaped in --json"
"$cli" history list > list.txt
! grep -q $'\e' list.txt || fail "an escape sequence reached the listing"
grep -q 'esc \\x1B\[31mred' list.txt || fail "the escape is not shown escaped"

# Output onto the history (or its companions) is refused, exit 1; the history keeps every entry.
id=$(grep -o '"id": "[0-9a-f]*"' list.json | sed -n 1p | cut -d'"' -f4)
count=$("$cli" history list | wc -l)
for target in history.sqlite "$work/history.sqlite" ./history.sqlite-wal; do
  [[ $(status_of "$cli" history --history history.sqlite export "$id" "$target") -eq 1 ]] || fail "export onto $target: not refused"
  grep -q "совпадает с файлом истории" err.txt || fail "no reason for the refusal"
done
[[ $(status_of "$cli" convert r1.kst history.sqlite --type 0) -eq 1 ]] || fail "convert onto the history: not refused"
[[ $(status_of read_chip history.sqlite) -eq 1 ]] || fail "a read onto the history: not refused"
[[ $("$cli" history list | wc -l) -eq $count ]] || fail "the history lost entries"

# A damaged copy named with --history is listed as far as it can be read, never renamed.
cp history.sqlite copy.sqlite
size=$(stat -c %s copy.sqlite)
dd if=/dev/urandom of=copy.sqlite bs=4096 seek=$((size / 4096 - 1)) count=1 conv=notrunc status=none
sum=$(md5sum < copy.sqlite)
[[ $(status_of "$cli" history --history copy.sqlite list) -eq 0 ]] || { cat err.txt; fail "a damaged copy is not listed"; }
[[ $(wc -l < out.txt) -ge 1 ]] || fail "nothing listed of the damaged copy"
[[ $(md5sum < copy.sqlite) == "$sum" ]] || fail "the damaged copy was changed"
ls | grep -q "copy.sqlite.damaged" && fail "the damaged copy was renamed"

# A file that is not a history, named or at the history's place, is refused and left as it is.
echo "notes" > notes.txt
for how in named default; do
  if [[ $how == named ]]; then s=$(status_of "$cli" history --history notes.txt list)
  else s=$(KESTA_PX_HISTORY=$work/notes.txt status_of "$cli" history list); fi
  [[ $s -eq 2 ]] || fail "$how: a text file as the history: exit $s"
  grep -q "не является историей" err.txt || { cat err.txt; fail "$how: no reason given"; }
  [[ $(cat notes.txt) == notes ]] || fail "$how: the text file was changed"
done
ls | grep -q "notes.txt.damaged" && fail "the text file was renamed"

# No home folder at all: a clear message, not a history in the current folder.
s=0
env -u HOME -u XDG_DATA_HOME -u KESTA_PX_HISTORY "$cli" history list > out.txt 2> err.txt || s=$?
[[ $s -eq 2 ]] && grep -q "нет ни HOME, ни XDG_DATA_HOME" err.txt || { cat err.txt; fail "no home: exit $s"; }
[[ ! -e kesta-px ]] || fail "a history was made in the current folder"

# A new history in the program's own folder: the folder 0700, the file 0600.
XDG_DATA_HOME=$work/data env -u KESTA_PX_HISTORY "$cli" read --port "$work/kpx" --chip 24c16 --type 0 r5.kst 2> err.txt
[[ $(stat -c %a data/kesta-px) == 700 ]] || fail "the history folder is $(stat -c %a data/kesta-px)"
[[ $(stat -c %a data/kesta-px/history.sqlite) == 600 ]] || fail "the history file is $(stat -c %a data/kesta-px/history.sqlite)"

# Another user's history (read-only to us): listed, searched, shown; recording only warns.
if [[ $(id -u) -eq 0 ]] && id kpxuser > /dev/null 2>&1; then
  mkdir shared && cp history.sqlite shared/ && chmod 755 shared && chmod 644 shared/history.sqlite
  as_user() { runuser -u kpxuser -- env KESTA_PX_HISTORY="$work/shared/history.sqlite" HOME=/tmp "$@"; }
  as_user "$cli" history list > out.txt 2> err.txt || { cat err.txt; fail "another user's history is not listed"; }
  [[ $(wc -l < out.txt) -eq $count ]] || fail "another user's history lists $(wc -l < out.txt) of $count"
  as_user "$cli" history list --search ЛЕНИНА | grep -q "Ленина" || fail "another user's history is not searched"
  as_user "$cli" history show "${id:0:8}" > /dev/null 2> err.txt || { cat err.txt; fail "no show"; }
  as_user "$cli" history --history "$work/shared/history.sqlite" list > /dev/null 2> err.txt || fail "named: not listed"
  chmod 777 "$work" && cp r1.kst "$work/mine.kst" && chmod 666 "$work/mine.kst"
  s=0; as_user "$cli" convert "$work/mine.kst" "$work/mine2.kst" > /dev/null 2>&1 || s=$?
  [[ $s -eq 0 ]] || fail "a command with another user's history: exit $s"
fi

echo "history odd files: ok"
