// Test helper: a recorded run's journal replayed, with what must match the recording.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "scenes/journal_replay.h"
#include "scenes/journal_testing.h"

namespace journal_testing {

// Replays `run`'s journal (the replay checks every landing's frame and board on its way) and
// expects it to end where the recorded run ended.
inline journal::ReplayOutcome ExpectReplayed(const RecordedRun& run, const std::string& levelText) {
  const journal::ReplayOutcome out = journal::ReplayJournal(run.bytes, levelText);
  EXPECT_TRUE(out.Ok()) << out.message;
  if (!out.Ok()) return out;
  EXPECT_EQ(out.landings, run.landings);
  EXPECT_EQ(out.score, run.score);
  EXPECT_EQ(out.frames, run.frames);
  EXPECT_EQ(out.ended, run.ended);
  EXPECT_EQ(out.boardHash, run.boardHash);
  return out;
}

}  // namespace journal_testing
