#!/bin/sh
# Every C++ source of the project is as .clang-format lays it out; skipped
# (77) where clang-format or git is missing. Usage: format_check.sh TOP
top=$1
command -v clang-format >/dev/null && command -v git >/dev/null || { echo "clang-format or git is not installed" >&2; exit 77; }
cd "$top" && git rev-parse --git-dir >/dev/null 2>&1 || { echo "not a git checkout" >&2; exit 77; }
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
