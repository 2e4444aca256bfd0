#!/usr/bin/env bash
# Runs a check that must refuse its input: passes when the command fails and its output names every
# word given before "--".
#   expect_failure_naming.sh <word>... -- <command> [<argument>...]
set -u
words=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  words+=("$1")
  shift
done
[ $# -gt 1 ] || { echo "usage: expect_failure_naming.sh <word>... -- <command>..."; exit 2; }
shift
output=$("$@" 2>&1)
status=$?
echo "$output"
[ $status -ne 0 ] || { echo "the command passed, but it should have refused"; exit 1; }
for word in "${words[@]}"; do
  grep -qF -- "$word" <<<"$output" || { echo "the refusal does not name $word"; exit 1; }
done
