#!/bin/sh
# Prometheus's own tool on what we ship for it. check: the rule file and the
# README's rule group pass promtool check rules; test: the rules' unit test
# passes promtool test rules; metrics: a device-mode run's metrics file
# passes promtool check metrics (the naming conventions). Exit 77 (skipped)
# without promtool.
# Usage: prometheus_rules.sh check|test|metrics SOURCE_DIR [PROGRAM]
set -u
if ! command -v promtool >/dev/null 2>&1; then
  echo "promtool is not installed (Debian package prometheus): the rules are not checked"
  exit 77
fi
what=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
case $what in
check)
  sed -n '/^```yaml$/,/^```$/p' "$src/README.md" | sed '/^```/d' >"$tmp/readme-rules.yml"
  if ! [ -s "$tmp/readme-rules.yml" ]; then
    echo "README.md has no yaml block of rules"
    exit 1
  fi
  promtool check rules "$src/dist/prometheus/vorla-rules.yml" "$tmp/readme-rules.yml"
  ;;
test)
  promtool test rules "$src/tests/prometheus_rules_test.yml"
  ;;
metrics)
  mkdir "$tmp/drive"
  (cd "$tmp" && "$3" --batch --quiet --sync --drive=./drive --metrics=vorla.prom </dev/null) || exit 1
  grep -q '^vorla_record_latency_seconds_bucket' "$tmp/vorla.prom" || {
    echo "the run's metrics have no record times"
    exit 1
  }
  said=$(promtool check metrics <"$tmp/vorla.prom" 2>&1)
  rc=$?
  if [ $rc -ne 0 ] || [ -n "$said" ]; then
    printf 'promtool check metrics (exit %s):\n%s\n' "$rc" "$said"
    exit 1
  fi
  echo "the metrics pass promtool check metrics"
  ;;
*)
  echo "usage: prometheus_rules.sh check|test|metrics SOURCE_DIR [PROGRAM]"
  exit 2
  ;;
esac
