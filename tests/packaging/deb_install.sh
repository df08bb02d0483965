#!/usr/bin/env bash
# Installs the Debian package with apt-get, runs what it installed from /usr/bin, removes it and
# checks that none of its files is left.  Usage: deb_install.sh PACKAGE.deb VERSION
set -euo pipefail
deb=$(realpath "$1")
version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/kesta-deb.XXXXXX")
chmod 755 "$work"
cleanup() {
  dpkg-query -W kesta-px >/dev/null 2>&1 && DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq kesta-px >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package stage: $*"; exit 1; }

# What the package holds: its files and the folders that are its own.
dpkg-deb -c "$deb" | awk '{print substr($6, 2)}' >"$work/contents"
grep -v '/$' "$work/contents" >"$work/files"
[[ -s $work/files ]] || fail "the package holds no files"

echo "=== apt-get install ./$(basename "$deb")"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
while read -r file; do [[ -e $file ]] || fail "not installed: $file"; done <"$work/files"

[[ $(/usr/bin/kesta-px-cli --version) == "kesta-px-cli $version" ]] || fail "kesta-px-cli --version does not say $version"
[[ $(/usr/bin/kesta-px-adapter-sim --version) == "kesta-px-adapter-sim $version" ]] || fail "the adapter's --version"
[[ $(/usr/bin/kesta-px --version) == "kesta-px $version" ]] || fail "the window's --version"
(cd "$work" && /usr/bin/kesta-px-cli new --type 6 x.kst)
[[ $(stat -c %s "$work/x.kst") -eq 11120 ]] || fail "new --type 6 did not write the 11120-byte data file"
/usr/bin/kesta-px-cli info "$work/x.kst" | grep -q "ФИМ-72M" || fail "info does not name the type of x.kst"

# The man pages, English and Russian, are found and formatted.
for page in kesta-px-cli kesta-px kesta-px-adapter-sim; do
  MANWIDTH=80 man "$page" 2>/dev/null | grep -q "^NAME" || fail "man $page does not open"
  MANWIDTH=80 man -L ru "$page" 2>/dev/null | grep -q "^ОПИСАНИЕ" || fail "man -L ru $page does not open the Russian page"
done
MANWIDTH=80 man kesta-px-cli | grep -q "history find-key" || fail "man kesta-px-cli does not list the tool's commands"

# The completion offers the verbs and the chip kinds of a command.
completions=$(bash -c '
  source /usr/share/bash-completion/bash_completion
  source /usr/share/bash-completion/completions/kesta-px-cli
  offer() { COMP_LINE=$1; COMP_POINT=${#COMP_LINE}; read -ra COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _kesta_px_cli; echo "${COMPREPLY[*]}"; }
  offer "kesta-px-cli re"; offer "kesta-px-cli write --chip "; offer "kesta-px-cli new --type "')
[[ $completions == $'report read\n24c16 24c64 ds1996\n0 1 2 3 4 5 6' ]] || fail "completion offered: $completions"

# The window from /usr/bin, offscreen: it comes up and runs until it is stopped (a start that
# fails ends it with its own status before the time is up).
status=0
(cd "$work" && HOME=$work QT_QPA_PLATFORM=offscreen timeout 10 /usr/bin/kesta-px >"$work/window.log" 2>&1) || status=$?
[[ $status -eq 124 ]] || { cat "$work/window.log"; fail "the window ended with status $status instead of running"; }

# A user outside "dialout" is told how to get in, and README.Debian says the same.
id kpxuser >/dev/null 2>&1 || useradd -m kpxuser
! id -nG kpxuser | grep -qw dialout || fail "kpxuser is in dialout"
port=$work/ttyKPX
install -m 0660 -g dialout /dev/null "$port"
status=0
message=$(runuser -u kpxuser -- /usr/bin/kesta-px-cli probe --port "$port" 2>&1) || status=$?
[[ $status -eq 4 ]] || fail "probe as a user outside dialout ended with $status: $message"
advice=${message#*"$port". }
[[ $advice == *"группу dialout"* ]] || fail "the message does not name the group: $message"
zcat -f /usr/share/doc/kesta-px/README.Debian | grep -qF "$advice" || fail "README.Debian does not say: $advice"

echo "=== apt-get purge kesta-px"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq kesta-px >/dev/null
left=()
while read -r path; do
  [[ -e $path || -L $path ]] && left+=("$path")
done <"$work/files"
for own in /usr/share/doc/kesta-px /usr/share/kesta-px; do [[ -e $own ]] && left+=("$own"); done
((${#left[@]} == 0)) || fail "left behind after removal: ${left[*]}"
echo "package stage: the package installs, runs and goes without a trace"
