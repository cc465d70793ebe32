// The journal of one level run: what the run depends on (level, level file, seed, the settings
// that change play) and the player's actions as the controller received them, each with its logic
// frame. A run is deterministic given these, so the journal replays it exactly: for a crash
// report, to resume after the app was killed, and for a score server that checks a posted run.
//
// Binary layout (little-endian; "varint" is 7 bits a byte, low first, high bit = more):
//   "CFJN"  u16 format version  u8+bytes game version  i32 level id  u64 level file hash
//   u64 run seed  i64 start frame  i64 start wall ticks  u16 screen width  u16 screen height
//   u8 flags  varint frames  u8 ended  varint landings  varint score  varint event count
//   events: varint (frame delta << 5 | code); a landing mark is followed by a u32 board hash
//   (format 1, still read, had 4 bits of code: it knew the actions up to Landing; formats 2 and 3
//   are laid out alike, and differ in the frame walk their runs were played with)
//   u32 CRC-32 of every byte before it
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/crc32.h"

class Board;

// The player's actions as the controller receives them; Landing marks a landing for checking.
enum class JournalAction : uint8_t {
  MoveLeft = 1,
  MoveRight = 2,
  RotatePiece = 3,
  TurnBoardClockwise = 4,
  TurnBoardCounterClockwise = 5,
  Drop = 6,
  Bomb = 7,
  Pause = 8,  // the pause button or key: pauses, or resumes through the countdown
  NoSkipGotIt = 9,
  OutOfBorderGotIt = 10,
  TutorialEnded = 11,
  VideoFinished = 12,  // a rewarded video for a bomb was watched to the end
  VideoSkipped = 13,   // ... or skipped or failed
  Landing = 14,
  TutorialStart = 15,   // the guided first level's "Let's go" button
  RewardOffered = 16,   // a bomb asked for with none left found the rewarded video ready: the offer opened
};
const char* JournalActionName(JournalAction a);

enum class JournalEnd : uint8_t { No = 0, Won = 1, Lost = 2 };
const char* JournalEndName(JournalEnd e);

struct JournalEvent {
  int64_t frame = 0;  // the run's logic frame before which the action is handed to the controller
  JournalAction action = JournalAction::MoveLeft;
  uint32_t boardHash = 0;  // Landing only: the board right after the piece was stored
  bool operator==(const JournalEvent&) const = default;
};

struct RunJournal {
  static constexpr uint16_t FormatVersion = 3;
  static constexpr uint16_t OldestReadableVersion = 1;
  // Runs of formats 1 and 2 were played by the frame walk that an object destroyed earlier in the
  // frame stopped for the rest of its root (engine::Scene::walkStopsAtDestroyed); format 3 runs
  // walk past it. Otherwise format 3 reads as format 2.
  static constexpr uint16_t FirstFormatWalkingPastDestroyed = 3;
  static bool WalkStopsAtDestroyed(uint16_t format) { return format < FirstFormatWalkingPastDestroyed; }
  // The format a run replayed or continued from a journal of `format` journals itself in: its
  // own, but format 1, whose codes cannot hold every action, goes on as format 2 (the same walk).
  static uint16_t ContinuedFormat(uint16_t format) { return format < 2 ? uint16_t{2} : format; }
  enum Flags : uint8_t {
    AutoRotation = 1,     // the setting was on when the run started
    GuidedTutorials = 2,  // the guided levels ran their guides
    NoSkipShown = 4,      // the one-time no-skip hint had been shown before the run
    GameOverShown = 8,    // the one-time out-of-border hint had been shown before the run
    ReducedMotion = 16,   // the setting was on: board turns take half as long
  };

  uint16_t formatVersion = FormatVersion;
  std::string gameVersion;
  int32_t levelId = 0;
  uint64_t levelFileHash = 0;
  uint64_t seed = 0;
  int64_t startFrame = 0;      // the frame clock's frame when the run started (float timers use it)
  int64_t startWallTicks = 0;  // the wall clock at the start
  uint16_t screenWidth = 1080, screenHeight = 1920;
  uint8_t flags = AutoRotation;
  // The run so far: logic frames since the start, its end, landings and score.
  int64_t frames = 0;
  JournalEnd ended = JournalEnd::No;
  int64_t landings = 0;
  int64_t score = 0;
  std::vector<JournalEvent> events;

  bool Has(Flags f) const { return (flags & f) != 0; }
  std::string Encode() const;
  bool operator==(const RunJournal&) const = default;
};

// A journal read back, or why it was refused.
struct JournalReadResult {
  enum class Error { None, NotAJournal, Version, Truncated, Checksum, Malformed };
  Error error = Error::None;
  std::string message;
  RunJournal journal;
  bool Ok() const { return error == Error::None; }
};
JournalReadResult DecodeJournal(std::string_view bytes);

// 64-bit FNV-1a-style hash of the level file text, the journal's level file hash. Its offset basis
// is a digit shorter than FNV's published one; stored journals and the score server hold its
// values, so it stays as it is.
uint64_t LevelFileHash(std::string_view text);
using engine::Crc32;
// A hash of the board's occupants: every occupied cell's coordinate, element type and lump.
uint32_t BoardHash(const Board& board);
// The hash as 8 hex digits, for JSON lines.
std::string HashHex(uint32_t hash);
