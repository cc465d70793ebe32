# Steps of cli.journal_crash_report (run by tests/scripts/run_cli.cmake, in its folder `work`,
# whose data folder is ${work}/data).
set(data "${work}/data")
# A fault at a logic frame: the handler leaves the journal and the log's end before the process dies.
cli_run(PROGRAM ${COREFALL} EXIT nonzero CRASHES ERRORS_OK ENV COREFALL_CRASH_AT_FRAME=1000
        ARGS --headless --level 5 --autoplay --seed 3)
cli_check(EXISTS ${data}/crash.cfj MESSAGE "no crash journal")
file(READ ${data}/crash.log log)
cli_check(log MATCHES "corefall crashed: segmentation fault" MESSAGE "no crash log:\n${log}")
# The crash journal replays (to the frame of the crash, about).
cli_run(PROGRAM ${COREFALL} EXIT 0 ARGS --headless --replay ${data}/crash.cfj OUTPUT "\"level\":5,")
# The next start says where the report is.
cli_run(PROGRAM ${COREFALL} EXIT 0 ARGS --headless --frames 2 OUTPUT "last-crash.cfj")
# An unhandled exception leaves a report too.
cli_run(PROGRAM ${COREFALL} EXIT nonzero CRASHES ERRORS_OK ENV COREFALL_CRASH_AT_FRAME=throw:700
        ARGS --headless --level 5 --autoplay --seed 3)
file(READ ${data}/crash.log log)
cli_check(log MATCHES "unhandled exception" MESSAGE "an unhandled exception leaves no report:\n${log}")
