#!/bin/sh
# Record and replay from the command line: checked-in journals replay to their recorded lines (in
# every build), a fresh record replays to its own line headless and in a window, and broken or
# foreign journals are refused with status 1 and a message.
# usage: journal_cli.sh CORFALL CORFALL_SIM SOURCE_DIR WORK_DIR
set -u
cf=$1 sim=$2 src=$3 work=$4
rm -rf "$work" && mkdir -p "$work/data"
export COREFALL_DATA_DIR="$work/data"
fail=0
bad() { echo "FAIL: $*"; fail=1; }

# The checked-in journals, with the level file they were recorded with.
while read -r name want; do
  got=$("$cf" --headless --replay "$src/tests/journals/$name.cfj" --levels "$src/tests/journals/levels.xml")
  [ "$got" = "$want" ] || bad "$name replays to $got, recorded $want (a new game version needs journals recorded anew)"
done < "$src/tests/journals/expected.txt"

# A bot's run recorded here replays to the recorded line, headless and in a (dummy) window.
rec=$("$cf" --headless --level 7 --autoplay --seed 9 --record "$work/run.cfj")
[ -s "$work/run.cfj" ] || bad "--record wrote no journal"
echo "$rec" | grep -q '"ended":"won"' || bad "the recorded run did not end won: $rec"
rep=$("$cf" --headless --replay "$work/run.cfj")
[ "$rep" = "$rec" ] || bad "headless replay $rep differs from the record $rec"
win=$("$cf" --replay "$work/run.cfj" --speed 200 --frames 90 2>/dev/null)
[ "$win" = "$rec" ] || bad "window replay $win differs from the record $rec"

# The simulator's best and worst games replay to their scores.
"$sim" --level 9 --games 3 --seed 5 --journal-dir "$work/sim" > "$work/sim.txt" || bad "corefall-sim --journal-dir failed"
for f in "$work/sim/level-9-best.cfj" "$work/sim/level-9-worst.cfj"; do
  [ -s "$f" ] || bad "no journal $f"
  "$cf" --headless --replay "$f" | grep -q '"ended":"won"' || bad "$f does not replay to a won run"
done

# Refusals: status 1 and a message naming the reason; never a crash.
refuse() {  # refuse WHAT PATTERN ARGS...
  what=$1 pattern=$2; shift 2
  out=$("$cf" "$@" 2>&1); rc=$?
  [ $rc -eq 1 ] || bad "$what: status $rc, not 1 ($out)"
  echo "$out" | grep -q "$pattern" || bad "$what: no message like '$pattern' ($out)"
}
head -c 100 "$work/run.cfj" > "$work/cut.cfj"
refuse "a truncated journal" "checksum" --headless --replay "$work/cut.cfj"
printf 'not a journal at all' > "$work/junk.cfj"
refuse "not a journal" "not a corefall run journal" --headless --replay "$work/junk.cfj"
refuse "a missing journal" "cannot read journal" --headless --replay "$work/none.cfj"
{ cat "$src/tests/journals/levels.xml"; echo "<!-- edited -->"; } > "$work/other-levels.xml"
refuse "another level file" "level file" --headless --replay "$work/run.cfj" --levels "$work/other-levels.xml"
refuse "another level file, window" "level file" --replay "$work/run.cfj" --levels "$work/other-levels.xml" --frames 100
# A crash leaves the run's journal and the log's end in the data folder; the next start says where
# they are, and the journal replays.
rm -rf "$work/crash" && mkdir -p "$work/crash"
COREFALL_DATA_DIR="$work/crash" COREFALL_CRASH_AT_FRAME=1000 "$cf" --headless --level 5 --autoplay --seed 3 \
  > /dev/null 2> "$work/crash.err"
[ $? -ne 0 ] || bad "the crash asked for did not happen"
[ -s "$work/crash/crash.cfj" ] || bad "no crash journal"
grep -q "corefall crashed: segmentation fault" "$work/crash/crash.log" || bad "no crash log"
"$cf" --headless --replay "$work/crash/crash.cfj" | grep -q '"level":5,' || bad "the crash journal does not replay"
said=$(COREFALL_DATA_DIR="$work/crash" "$cf" --headless --frames 2 2>&1)
echo "$said" | grep -q "last-crash.cfj" || bad "the next start does not say where the report is: $said"
COREFALL_DATA_DIR="$work/crash" COREFALL_CRASH_AT_FRAME=throw:700 "$cf" --headless --level 5 --autoplay --seed 3 \
  > /dev/null 2>&1
grep -q "unhandled exception" "$work/crash/crash.log" || bad "an unhandled exception leaves no report"
exit $fail
