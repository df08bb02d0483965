#!/usr/bin/env bash
# The Windows installer under Wine: a silent install (/S) under Program Files with its Start menu
# folder, the installed tool making a data file (its own data staying out of the program's
# folder), then a silent uninstall that leaves no file, no Start menu entry and no registry key.
# Usage: installer_under_wine.sh INSTALLER.exe   (WINE and WINEPREFIX as scripts/windows_tests.sh sets them)
set -euo pipefail
installer=$(realpath "$1")
: "${WINE:?}" "${WINEPREFIX:?}"
fail() { echo "installer under Wine: $*"; exit 1; }
dir="$WINEPREFIX/drive_c/Program Files/KESTA_PX"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/KESTA_PX"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KESTA_PX'
work=$(mktemp -d "${TMPDIR:-/tmp}/kesta-installer.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "=== $(basename "$installer") /S under Wine"
"$WINE" "$installer" /S
for file in bin/kesta-px-cli.exe bin/sound_ok.wav bin/sound_err.wav doc/ru/index.html Uninstall.exe; do
  [[ -f $dir/$file ]] || fail "not installed: $file"
done
ls "$menu"/*.lnk >/dev/null 2>&1 || fail "no Start menu entry in $menu"
"$WINE" reg query "$uninstall_key" >/dev/null 2>&1 || fail "no uninstall entry in the registry"
(cd "$dir" && find . | sort) >"$work/installed"

# The installed tool, run from its folder as the Start menu would, writes where it is told.
(cd "$work" && "$WINE" "$dir/bin/kesta-px-cli.exe" new --type 6 x.kst)
[[ $(stat -c %s "$work/x.kst") -eq 11120 ]] || fail "new --type 6 did not write the 11120-byte data file"
version=$("$WINE" "$dir/bin/kesta-px-cli.exe" --version | tr -d '\r')
[[ $version == "kesta-px-cli "* ]] || fail "--version said: $version"
(cd "$dir" && find . | sort) | cmp -s - "$work/installed" || fail "the tool changed its program folder"

echo "=== Uninstall.exe /S"
# The uninstaller copies itself aside and returns at once; its copy removes the folder, the
# Start menu folder and the registry entry in its own time: wait (a minute at most) for all three.
"$WINE" "$dir/Uninstall.exe" /S
uninstalled() { [[ ! -e $dir && ! -e $menu ]] && ! "$WINE" reg query "$uninstall_key" >/dev/null 2>&1; }
for _ in $(seq 120); do uninstalled && break; sleep 0.5; done
[[ ! -e $dir ]] || fail "left behind: $(cd "$dir" && find . -mindepth 1 | tr '\n' ' ')"
[[ ! -e $menu ]] || fail "the Start menu folder is left"
! "$WINE" reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstall entry is left in the registry"
echo "installer under Wine: installed, ran and removed without a trace"
