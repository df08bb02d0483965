#!/usr/bin/env bash
# Remakes the guide's pictures, docs/ru/img/NN-*.png: the window of the build (build/test/bin, or
# KESTA_BIN) on a virtual screen with a window manager, with the built-in virtual adapter and
# fixed data, driven by keyboard and mouse as a person would, one picture a step. Run it after a
# change to the window, look at the pictures, and commit them with the change.
#   scripts/screenshots.sh [OUTPUT_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=$(realpath "${KESTA_BIN:-build/test/bin}")
out=$(realpath -m "${1:-docs/ru/img}")
for tool in Xvfb openbox xdotool xclip import; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done
[[ -x $bin/kesta-px && -x $bin/kesta-px-cli ]] || { echo "screenshots: build the window first ($bin)"; exit 1; }
mkdir -p "$out"

# A home of its own, so that the pictures do not depend on this user's settings and history.
work=$(mktemp -d "${TMPDIR:-/tmp}/kesta-shots.XXXXXX")
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/run LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb KESTA_PX_HISTORY=
unset KESTA_PX_HISTORY
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
display=:$((90 + RANDOM % 100))
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

# The fixed data: a FIM-72M database with its codes filled from a fixed seed, as a 24C64 image in
# the virtual adapter.
"$bin/kesta-px-cli" new --type 6 "$work/base.kst"
"$bin/kesta-px-cli" fill-codes "$work/base.kst" "$work/filled.kst" --seed 2026 2>/dev/null
"$bin/kesta-px-cli" convert "$work/filled.kst" "$work/image.bin" --type 6
head -c 8192 "$work/image.bin" >"$work/chip.bin"  # the chip's 8192 bytes of the 8194-byte image

# The port chosen before: the virtual adapter.
mkdir -p "$XDG_CONFIG_HOME/kesta-px"
printf '[port]\ndevice=virtual\nselected=1\n' >"$XDG_CONFIG_HOME/kesta-px/port.ini"

settle() { sleep "${1:-0.8}"; }
# Each key on its own, with time for the menu or dialog it opens to come up before the next.
key() {
  local k
  for k in "$@"; do
    xdotool key "$k"
    settle
  done
}
type_text() { xdotool type --delay 80 "$1"; settle 0.3; }
# Russian text through the clipboard: xdotool's Cyrillic keys lose letters now and then. The menus
# are opened by mouse and walked with the arrows for the same reason.
paste_text() {
  printf '%s' "$1" | xclip -selection clipboard
  xdotool key ctrl+v
  settle 0.3
}
# Opens the main window's menu whose title is at X on the menu bar.
menu_open() {
  click "$main" "$1" 8
}
# A click at X,Y inside the window WINDOW.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; settle; }
shot() {
  settle 0.5
  import -window root -crop 1024x744+0+0 +repage "$out/$1.png"
  echo "  $1.png"
}
# A click on the virtual adapter's panel, brought over the main window first.
panel_click() {
  xdotool windowactivate --sync "$panel"
  click "$panel" "$1" "$2"
}
# Keys for the main window (or its dialog), after the panel had them.
to_main() {
  xdotool windowactivate --sync "$main"
  settle 0.3
}
window_named() { xdotool search --sync --onlyvisible --name "$1" | head -1; }

(cd "$work" && exec "$bin/kesta-px") >"$work/window.log" 2>&1 &
pids+=($!)
main=$(window_named 'Программа')
# The window fills the screen below its title bar.
xdotool windowsize --sync "$main" 1024 744
xdotool windowmove "$main" 0 0
# With the virtual adapter chosen, its panel comes up beside the window.
panel=$(window_named 'Виртуальный адаптер KESTA')
# A fixed size, so that its buttons are where the clicks below expect them.
xdotool windowsize --sync "$panel" 430 400
xdotool windowmove "$panel" 585 60
settle 1.5
shot 01-start

# The port: "Конфигурация" lists the serial ports and the virtual adapter below them.
to_main
menu_open 358
shot 02-port-menu
key Escape

# The virtual adapter's panel: a 24C64 with the fixed data put in from its file. The panel's kind
# list has 24C64 third.
panel_click 272 52
key Home Down Down Return
panel_click 273 100
dialog=$(window_named 'Открыть файл микросхемы')
type_text "$work/chip.bin"
key Return
shot 03-virtual-adapter

# The intercom type, then reading the chip.
to_main
click "$main" 460 41
shot 04-type
key End Return
# The object the data belong to: every history entry from now on gets it.
click "$main" 870 730
paste_text "ул. Ленина 5, подъезд 2"
key Return
click "$main" 92 403
menu_open 148
key Down Right Down
shot 05-read-menu
key Return
settle 8
shot 06-read-done

# Editing: a key typed into the table of apartment 2.
click "$main" 172 143
type_text "0A1B2C"
key Return
shot 07-editing

# Writing the chip back.
menu_open 148
key Down Down Right
shot 08-write-menu
key Return
settle 6
shot 09-write-done
key Return

# Copying: the chip in the adapter is read, then a blank 24C64 set aside in the panel is put in
# its place and written.
panel_click 108 175
to_main
menu_open 148
key Up Up Right Up
shot 10-copy-menu
key Return
shot 11-copy-source
key Return
settle 6
shot 12-copy-target
panel_click 108 203
shot 13-copy-swapped
to_main
key Return
settle 6
shot 14-copy-done
key Return

# The key readers: the contact reader started from the tool bar, a key touched to it in the
# panel, and the key placed into the chosen cell.
click "$main" 172 163
click "$main" 147 41
panel_click 226 272
key Home
type_text "1A2B3C"
panel_click 351 272
settle 2
shot 15-key-reader
to_main
click "$main" 147 41

# The history of every read, write and copy.
click "$main" 92 403
key ctrl+h
history=$(window_named '^История$')
settle 1.5
shot 16-history
xdotool windowactivate --sync "$history"
key alt+F4
to_main

# Finding a key in the data and in every object of the history.
key ctrl+f
find=$(window_named '^Найти ключ$')
xdotool windowactivate --sync "$find"
click "$find" 17 50
click "$find" 150 23
key Home
type_text "0A1B2C"
click "$find" 272 23
settle 1.5
shot 17-find-key
xdotool windowactivate --sync "$find"
key alt+F4
to_main

# The team's history server.
menu_open 358
key Up Return
settle 1
shot 18-history-server
key Escape
to_main

# "Справка": the guide (F1) and the About box.
menu_open 446
shot 19-help-menu
key Up Return
settle 1
shot 20-about
key Return

# Smaller files for the repository: the same pictures in a palette of 256 colours.
if command -v pngquant >/dev/null; then
  pngquant --force --skip-if-larger --strip --speed 1 --ext .png "$out"/[0-9][0-9]-*.png || true
fi
