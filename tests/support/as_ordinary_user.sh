#!/bin/bash
# Runs a test program as an ordinary user: as the caller when it is one, else (as root, which the
# system lets past permission checks such as a terminal's exclusive mark) as "nobody", with a home
# folder of its own.
set -euo pipefail
if [ "$(id -u)" != 0 ]; then exec "$@"; fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chown 65534:65534 "$home"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share TMPDIR=$home \
  setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"
