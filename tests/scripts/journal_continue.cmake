# Steps of cli.journal_continue_run (run by tests/scripts/run_cli.cmake, in its folder `work`):
# a headless run stopped midway stays kept in the data folder, and the next start continues it.
# The bot plays an endless level, so the run is still going when the frames run out.
cli_run(PROGRAM ${COREFALL} EXIT 0 ARGS --headless --level 26 --autoplay --seed 4 --frames 2400
        --record ${work}/stopped.cfj OUTPUT "\"ended\":\"no\"" STDOUT stopped)
# Continued: caught up to the last kept point, resumed by the bot, played on.
cli_run(PROGRAM ${COREFALL} EXIT 0 ARGS --headless --continue-run --autoplay --frames 1800
        --record ${work}/continued.cfj OUTPUT "continued the run of level 26: [0-9]+ landings" STDOUT continued)
foreach(field level landings score frames)
  string(JSON ${field}_stopped GET "${stopped}" ${field})
  string(JSON ${field}_continued GET "${continued}" ${field})
endforeach()
set(lines "stopped:   ${stopped}\ncontinued: ${continued}")
cli_check(level_continued EQUAL level_stopped MESSAGE "another level was continued\n${lines}")
cli_check(landings_continued GREATER landings_stopped MESSAGE "the continued run did not go on landing\n${lines}")
cli_check(score_continued GREATER_EQUAL score_stopped MESSAGE "the continued run lost points\n${lines}")
cli_check(frames_continued GREATER frames_stopped MESSAGE "the continued run lost frames\n${lines}")
# The continued run's journal is one run from its start: it replays to the same line.
cli_run(PROGRAM ${COREFALL} EXIT 0 ARGS --headless --replay ${work}/continued.cfj SAME "${continued}")
# Without a kept run, --continue-run starts as usual.
file(REMOVE_RECURSE ${work}/data)
file(MAKE_DIRECTORY ${work}/data)
cli_run(PROGRAM ${COREFALL} EXIT 0 ARGS --headless --continue-run --frames 30)
