#!/bin/sh
# Renders a manual page for the printer and for terminals; any warning or
# error groff gives fails it. Usage: man_lint.sh PAGE
# Without groff there is nothing to check it with: exit 77, which CTest
# counts as skipped.
page=$1
command -v groff >/dev/null || { echo "groff is not installed: skipped" >&2; exit 77; }
for device in ps utf8 ascii; do
  warnings=$(groff -man -ww -z -T"$device" "$page" 2>&1 >/dev/null)
  status=$?
  if [ "$status" -ne 0 ] || [ -n "$warnings" ]; then
    printf 'groff -T%s (status %s):\n%s\n' "$device" "$status" "$warnings" >&2
    exit 1
  fi
done
