#!/usr/bin/env bash
# The built kesta-px-cli on real files, as a technician would call it.
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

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

"$cli" report x.kst
[[ -s report.txt ]] || { echo "no report.txt"; exit 1; }
[[ $(grep -c $'\r$' report.txt) -eq $(wc -l < report.txt) ]] || { echo "report lines do not end in CR LF"; exit 1; }

status=0
"$cli" convert missing.kst y.kst 2> err.txt || status=$?
[[ $status -eq 2 ]] && grep -q "missing.kst" err.txt || { echo "missing input: exit $status"; exit 1; }
echo "tool commands: ok"
