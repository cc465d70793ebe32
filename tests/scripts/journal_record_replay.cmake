# Steps of cli.journal_record_replay (run by tests/scripts/run_cli.cmake, in its folder `work`).
set(run "${work}/run.cfj")

# A bot's run recorded here replays to the recorded line, headless and in a (dummy) window.
cli_run(PROGRAM ${COREFALL} EXIT 0 ARGS --headless --level 7 --autoplay --seed 9 --record ${run}
        OUTPUT "\"ended\":\"won\"" STDOUT recorded)
cli_check(EXISTS ${run} MESSAGE "--record wrote no journal")
file(SIZE ${run} size)
cli_check(size GREATER 0 MESSAGE "--record wrote an empty journal")
cli_run(PROGRAM ${COREFALL} EXIT 0 ARGS --headless --replay ${run} SAME "${recorded}")
cli_run(PROGRAM ${COREFALL} EXIT 0 ARGS --replay ${run} --speed 200 --frames 90 SAME "${recorded}")

# The guided levels, their guides played by the bot (the start button, the steps, the bomb).
foreach(level 0 1)
  cli_run(PROGRAM ${COREFALL} EXIT 0 ARGS --headless --level ${level} --autoplay --seed 5 --record ${work}/guided-${level}.cfj
          OUTPUT "\"level\":${level},.*\"ended\":\"won\"" STDOUT guided)
  cli_run(PROGRAM ${COREFALL} EXIT 0 ARGS --headless --replay ${work}/guided-${level}.cfj SAME "${guided}")
endforeach()

# The simulator's best and worst games replay to won runs.
cli_run(PROGRAM ${COREFALL_SIM} EXIT 0 ARGS --level 9 --games 3 --seed 5 --journal-dir ${work}/sim)
foreach(which best worst)
  set(f "${work}/sim/level-9-${which}.cfj")
  cli_check(EXISTS ${f} MESSAGE "no journal ${f}")
  cli_run(PROGRAM ${COREFALL} EXIT 0 ARGS --headless --replay ${f} OUTPUT "\"ended\":\"won\"")
endforeach()

# Refusals: status 1 and a message naming the reason.
# CMake cannot write arbitrary bytes; the system's head cuts the copy.
execute_process(COMMAND head -c 100 ${run} OUTPUT_FILE ${work}/cut.cfj RESULT_VARIABLE cut)
cli_check(cut EQUAL 0 MESSAGE "cannot cut the journal")
cli_run(PROGRAM ${COREFALL} EXIT 1 ARGS --headless --replay ${work}/cut.cfj OUTPUT "checksum")
file(WRITE ${work}/junk.cfj "not a journal at all")
cli_run(PROGRAM ${COREFALL} EXIT 1 ARGS --headless --replay ${work}/junk.cfj OUTPUT "not a corefall run journal")
file(READ ${SOURCE_DIR}/tests/journals/levels.xml levels)
file(WRITE ${work}/other-levels.xml "${levels}<!-- edited -->\n")
cli_run(PROGRAM ${COREFALL} EXIT 1 ARGS --headless --replay ${run} --levels ${work}/other-levels.xml OUTPUT "level file")
cli_run(PROGRAM ${COREFALL} EXIT 1 ARGS --replay ${run} --levels ${work}/other-levels.xml --frames 100 OUTPUT "level file")
