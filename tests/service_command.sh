#!/bin/sh
# The service's own command line, as its unit writes it, run with its
# directories pointed at a temporary one: with no terminal and no input it
# says nothing, exits 0, and leaves the report, a record of a --sync run
# and the metrics file where the unit says.
# Usage: service_command.sh UNIT PROGRAM
set -u
unit=$1
program=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() {
  echo "$*"
  exit 1
}
# ExecStart, its continued lines joined.
line=$(sed -n '/^ExecStart=/{
:more
/\\$/{
N
s/\\\n/ /
b more
}
s/^ExecStart=//
p
}' "$unit")
dir=$(sed -n 's/^WorkingDirectory=//p' "$unit")
[ -n "$line" ] || fail "$unit: no ExecStart"
[ -n "$dir" ] || fail "$unit: no WorkingDirectory"
state=$tmp/state
textfile=$tmp/textfile
mkdir -p "$state" "$textfile"
line=$(printf '%s\n' "$line" | sed -e "s#^/usr/bin/vorla #$program #" -e "s#/var/lib/prometheus/node-exporter/#$textfile/#g" \
  -e "s#$dir/#$state/#g")
case $line in
  "$program "*) ;;
  *) fail "the unit starts something else: $line" ;;
esac
echo "+ $line"
cd "$state" || exit 1
# The unit's words have no quotes: the shell splits them as systemd does.
# shellcheck disable=SC2086
setsid -w timeout -s KILL 600 $line </dev/null >"$tmp/out" 2>"$tmp/err"
rc=$?
[ $rc -eq 0 ] || fail "exit $rc: $(cat "$tmp/out" "$tmp/err")"
[ ! -s "$tmp/out" ] && [ ! -s "$tmp/err" ] || fail "said something: $(cat "$tmp/out" "$tmp/err")"
grep -q 'Mode: synchronous writes, cold reads' "$state/VORLA.LOG" || fail "no report of a --sync run"
[ "$(wc -l <"$state/vorla.json")" -eq 1 ] || fail "not one record line"
grep -q '"mode":"sync"' "$state/vorla.json" || fail "the record is not of a --sync run"
grep -q '^vorla_run_status{status="complete"} 1$' "$textfile/vorla.prom" || fail "no metrics of a complete run"
echo "the service's command line ran as written"
