#!/bin/sh
# The device mode's per-record times beside fio's for the same five jobs:
# each round runs `vorla --sync` once (keys piped in, its screen a pipe,
# its record appended to a file) and fio once, in turn first, in the same
# directory. fio's jobs are the program's tests in the same shape:
# synchronous writes (sync=dsync) of the record size to a file of the
# test's size, made beforehand at its full size, then the file's cached
# pages dropped and it read back in records; the five write jobs run at
# once, and each read job starts when its own write job has ended
# (wait_for, not stonewall, as each test reads once it has written). The
# same quantity on both sides: the calls alone, our records' times (the
# phase's open and close are apart from them) against fio's completion
# latency. Prints per test and phase the medians over the rounds of our
# p50 and p99 (from the record's tests[].write_latency and read_latency)
# and of fio's, and the median of the rounds' ours / fio; p99.9 only for
# tests of 1,000 records or more (of fewer it is the longest record). A
# figure-printing script, not a test; fio is needed here only.
#
#   bench/device_latency.sh vorla [rounds [dir]]   (rounds 21 or more, dir a new one in the current one)
set -eu

vorla=${1:?usage: device_latency.sh vorla [rounds [dir]]}
rounds=${2:-21}
[ "$rounds" -ge 21 ] || { echo "device_latency.sh: medians need 21 rounds or more" >&2; exit 2; }
case $vorla in /*) ;; *) vorla=$(pwd)/$vorla ;; esac
command -v fio >/dev/null || { echo "device_latency.sh: fio is needed (apt-get install fio)" >&2; exit 77; }
if [ $# -ge 3 ]; then
  dir=$3
  made=false
else
  # The current directory's file system, not /tmp (which may be memory).
  dir=$(mktemp -d "$(pwd)/vorla-device-XXXXXX")
  made=true
fi
work=$(mktemp -d)
trap 'rm -rf "$work"; if $made; then rm -rf "$dir"; fi' EXIT

# The five tests: record size and record count.
tests="1:3000 10:2000 100:1000 1000:300 10000:100"
{
  # fadvise_hint=0: the program gives the kernel no hint of sequential
  # reads, which would double the read-ahead and spare fio device reads.
  printf '[global]\nioengine=sync\nsync=dsync\ninvalidate=1\nfallocate=native\nfadvise_hint=0\n'
  printf 'percentile_list=50:90:99:99.9\ndirectory=%s\n' "$dir"
  n=1
  for t in $tests; do
    size=${t%%:*}
    count=${t##*:}
    file=VORLAF0$n.TMP
    printf '[write%d]\nrw=write\nbs=%d\nsize=%d\nfilename=%s\n' "$n" "$size" $((size * count)) "$file"
    printf '[read%d]\nrw=read\nbs=%d\nsize=%d\nfilename=%s\nwait_for=write%d\nunlink=1\n' \
      "$n" "$size" $((size * count)) "$file" "$n"
    n=$((n + 1))
  done
} >"$work/jobs.fio"

ours() {
  (cd "$dir" && printf '\r\033' | "$vorla" --sync --json "$work/ours.jsonl" 2>/dev/null | cat >/dev/null)
  rm -f "$dir/VORLA.LOG"
}
theirs() {
  fio --output-format=json "$work/jobs.fio" >"$work/fio$1.json"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
r=0
while [ $r -lt "$rounds" ]; do
  if [ $((r % 2)) -eq 0 ]; then ours; theirs $r; else theirs $r; ours; fi
  r=$((r + 1))
done

python3 - "$work" "$rounds" "$dir" "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)" <<'EOF'
import json, statistics, sys

work, rounds, where, load_before, load_after = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
ours = [json.loads(line) for line in open(f"{work}/ours.jsonl")]
fio = [json.load(open(f"{work}/fio{r}.json")) for r in range(rounds)]
sizes = [1, 10, 100, 1000, 10000]

def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None

def show(ns):
    if ns is None:
        return "n/a"
    return f"{ns / 1000:.2f}" if ns < 10000 else f"{ns / 1000:.1f}"

def ratio(a, b):
    return None if a is None or not b else a / b

print(f"device mode (--sync) against fio, {rounds} interleaved rounds in {where}")
print(f"load average {load_before} before, {load_after} after")
print("medians; us; ratio: median of the rounds' ours / fio")
print("test  rec size  phase |  p50: ours    fio  ratio |  p99: ours    fio  ratio | p99.9: ours    fio  ratio")
pct = {"p50": "50.000000", "p99": "99.000000", "p999": "99.900000"}
for i, size in enumerate(sizes):
    records = ours[0]["tests"][i]["records"]
    shown = ("p50", "p99", "p999") if records >= 1000 else ("p50", "p99")
    for phase in ("write", "read"):
        key = f"{phase}_latency"
        mine = {p: [((run["tests"][i].get(key) or {}).get(f"{p}_ns")) for run in ours] for p in shown}
        job = [next(j for j in f["jobs"] if j["jobname"] == f"{phase}{i + 1}") for f in fio]
        theirs = {p: [j[phase]["clat_ns"]["percentile"][pct[p]] for j in job] for p in shown}
        line = f"{i + 1:4d}  {size:8d}  {phase:5s} |"
        for p in shown:
            r = median([ratio(a, b) for a, b in zip(mine[p], theirs[p])])
            line += f"  {show(median(mine[p])):>9s} {show(median(theirs[p])):>6s}  {'n/a' if r is None else f'{r:.3f}':>5s} |"
        print(line.rstrip("|").rstrip())
def read_key(i, k):
    return median([(run["tests"][i].get("read_latency") or {}).get(k) for run in ours])

first = [read_key(i, "first_ns") for i in range(5)]
device = [read_key(i, "device_bytes") for i in range(5)]
print("our first reads (us): " + ", ".join(show(f) for f in first))
print("bytes the device delivered to our reads: " + ", ".join("n/a" if d is None else f"{d:,.0f}" for d in device))
EOF
