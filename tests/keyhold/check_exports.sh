#!/usr/bin/env bash
# Compares the dynamic symbols a shared library defines with a list.
# usage: check_exports.sh <library> <expected-list>
set -euo pipefail
if ! diff -u <(LC_ALL=C sort "$2") <(nm -D --defined-only "$1" | awk '{ print $NF }' | LC_ALL=C sort); then
  echo "the exports of $1 differ from $2 (- expected, + found)"
  exit 1
fi
echo "exports match"
