#!/usr/bin/env bash
# Fails when a tracked C++ source differs from what clang-format makes of it with the tree's .clang-format.
set -u
root="${1:?usage: format-check.sh <repository root>}"
command -v clang-format >/dev/null || { echo "format-check: clang-format is not installed" >&2; exit 2; }
cd "$root" || exit 2
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null)
[ ${#files[@]} -gt 0 ] || { echo "format-check: no sources found under $root" >&2; exit 2; }
clang-format --dry-run -Werror "${files[@]}"
