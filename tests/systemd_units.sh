#!/bin/sh
# The service and the timer pass systemd's own check (systemd-analyze
# verify), the service naming the built program and the manual page found
# where man is installed. Exit 77 (skipped) without systemd-analyze.
# Usage: systemd_units.sh SOURCE_DIR PROGRAM
set -u
if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "systemd-analyze is not installed (Debian package systemd): the units are not checked"
  exit 77
fi
src=$1
program=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The unit names the program where it is installed; here the one built.
sed "s#^ExecStart=/usr/bin/vorla #ExecStart=\"$program\" #" "$src/dist/systemd/vorla.service" >"$tmp/vorla.service"
cp "$src/dist/systemd/vorla.timer" "$tmp/vorla.timer"
man=no
if command -v man >/dev/null 2>&1; then
  mkdir -p "$tmp/man/man1"
  cp "$src/doc/vorla.1" "$tmp/man/man1/vorla.1"
  MANPATH=$tmp/man
  export MANPATH
  man=yes
fi
said=$(systemd-analyze verify --man=$man "$tmp/vorla.service" "$tmp/vorla.timer" 2>&1)
rc=$?
if [ $rc -ne 0 ] || [ -n "$said" ]; then
  printf 'systemd-analyze verify (exit %s):\n%s\n' "$rc" "$said"
  exit 1
fi
echo "both units pass systemd-analyze verify"
