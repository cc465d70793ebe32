#!/usr/bin/env bash
# The game refuses broken level files with a clear error and exit status 1, never a crash, and
# starts every level of the shipped file headless.
set -u
game="$1"
levels="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export COREFALL_DATA_DIR="$work/data"
fail=0

expect_exit() {  # expected-status description args...
  local want=$1 what=$2
  shift 2
  "$game" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL: $what: exit $got, wanted $want"; cat "$work/err"; fail=1
  fi
}

expect_error_naming_file() {  # file description
  expect_exit 1 "$2" --headless --frames 5 --levels "$1"
  if ! grep -q "$(basename "$1")" "$work/err"; then echo "FAIL: $2: error does not name the file"; cat "$work/err"; fail=1; fi
  if grep -qi 'sanitizer\|segmentation' "$work/err"; then echo "FAIL: $2: crashed"; fail=1; fi
}

head -c 2000 "$levels" > "$work/truncated.xml"
expect_error_naming_file "$work/truncated.xml" "truncated level file"
printf '<Levels><LevelDescription LevelId="x"/></Levels>' > "$work/badvalue.xml"
expect_error_naming_file "$work/badvalue.xml" "bad value"
printf 'not xml at all' > "$work/garbage.xml"
expect_error_naming_file "$work/garbage.xml" "garbage"
{ printf '<Levels>'; head -c 10485760 /dev/zero | tr '\0' ' '; printf '</Levels>'; } > "$work/huge.xml"
expect_error_naming_file "$work/huge.xml" "10 MB level file"
{ printf '<Levels>'; for i in $(seq 1 5000); do printf '<a>'; done; for i in $(seq 1 5000); do printf '</a>'; done; printf '</Levels>'; } > "$work/deep.xml"
expect_error_naming_file "$work/deep.xml" "deeply nested"
expect_exit 1 "missing level file" --headless --frames 5 --levels "$work/none.xml"
expect_exit 2 "unknown flag" --no-such-flag
expect_exit 2 "bad flag value" --level abc
expect_exit 2 "level not in the file" --headless --frames 5 --level 9999

for id in $(grep -o '<LevelDescription[^>]*LevelId="[0-9]*"' "$levels" | grep -o 'LevelId="[0-9]*"' | grep -o '[0-9]*'); do
  expect_exit 0 "level $id starts" --headless --level "$id" --frames 300 --seed 7
done

[ "$fail" -eq 0 ] && echo "cli_levels: all passed"
exit "$fail"
