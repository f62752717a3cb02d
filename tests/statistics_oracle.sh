#!/bin/sh
# The rank statistics against SciPy's: the script prints SciPy's figures
# for a table of cases, the checker computes ours and compares them.
# Usage: statistics_oracle.sh SCRIPT CHECKER. Without a Python that has
# SciPy there is no oracle: exit 77, which CTest counts as skipped.
script=$1
checker=$2
# Debian's python3-scipy is for Debian's own python3, which a python3
# earlier on the path may not be.
python=
for candidate in python3 /usr/bin/python3; do
  if command -v "$candidate" >/dev/null 2>&1 && "$candidate" -c 'import scipy.stats' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [ -z "$python" ]; then
  echo "no python3 with SciPy (Debian: python3-scipy): skipped" >&2
  exit 77
fi
oracle=$(mktemp) || exit 1
trap 'rm -f "$oracle"' EXIT
"$python" "$script" >"$oracle" || exit 1
"$checker" "$oracle"
