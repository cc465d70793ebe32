// The journal's binary form, its checks and the hashes it carries.
#include "play/run_journal.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "board/board.h"
#include "board/element.h"

namespace {

// Turns a run's journal into bytes and back, and computes the hashes that journals carry. Encode
// writes the fields through Writer, then the events as frame deltas packed with their action
// codes, then a CRC-32 of everything before it. DecodeJournal reads them through Reader in the
// same order and refuses input at the first check that fails, so a change to one side needs the
// same change to the other. BoardHash and LevelFileHash reduce a board or a level text to a number
// that can be compared.
constexpr char Magic[4] = {'C', 'F', 'J', 'N'};
// Far more than any run has; a count over it is a broken file, not a reason to allocate.
constexpr uint64_t MaxEvents = 50'000'000;
// Bits of an event's varint that hold its action, by format version.
int CodeBits(uint64_t version) { return version == 1 ? 4 : 5; }
// Must stay the highest action, as decoding refuses codes above it. Five bits leave room up to 31.
constexpr JournalAction LastAction = JournalAction::RewardOffered;
// Format 1 knew the actions up to the landing mark.
JournalAction LastActionOf(uint64_t version) { return version == 1 ? JournalAction::Landing : LastAction; }

// Appends to `out` and never fails; the byte order comes from shifts, so it doesn't depend on the
// machine.
class Writer {
 public:
  void U8(uint8_t v) { out.push_back(static_cast<char>(v)); }
  // Lowest byte first: 0x0102 in two bytes gives 02 01. Bits above `bytes` are dropped.
  void Fixed(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Seven bits a byte, low group first: 300 gives AC 02, and a value below 128 takes one byte.
  void Var(uint64_t v) {
    while (v >= 0x80) {
      U8(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    U8(static_cast<uint8_t>(v));
  }
  std::string out;
};

// Reads what Writer wrote, from a view it does not own: the bytes must outlive it. After a false
// return the value may be partly filled and must not be used.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool U8(uint8_t& v) {
    if (pos_ >= in_.size()) return false;
    v = static_cast<uint8_t>(in_[pos_++]);
    return true;
  }
  bool Fixed(uint64_t& v, int bytes) {
    v = 0;
    for (int i = 0; i < bytes; ++i) {
      uint8_t b = 0;
      if (!U8(b)) return false;
      v |= static_cast<uint64_t>(b) << (8 * i);
    }
    return true;
  }
  // False on the end of the data; `overlong` on more than ten bytes.
  bool Var(uint64_t& v, bool& overlong) {
    v = 0;
    for (int shift = 0; shift < 70; shift += 7) {
      uint8_t b = 0;
      if (!U8(b)) return false;
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return true;
    }
    // The data did not end, so the result is still true; callers have to test `overlong`
    // themselves.
    overlong = true;
    return true;
  }
  bool Bytes(size_t n, std::string& s) {
    // Compared by subtraction, so a large `n` cannot overflow the sum.
    if (in_.size() - pos_ < n) return false;
    s.assign(in_.substr(pos_, n));
    pos_ += n;
    return true;
  }
  size_t Left() const { return in_.size() - pos_; }

 private:
  std::string_view in_;
  // Never passes in_.size(), which keeps the subtractions in Bytes and Left from wrapping.
  size_t pos_ = 0;
};

}  // namespace

const char* JournalActionName(JournalAction a) {
  switch (a) {
    case JournalAction::MoveLeft: return "move_left";
    case JournalAction::MoveRight: return "move_right";
    case JournalAction::RotatePiece: return "rotate_piece";
    case JournalAction::TurnBoardClockwise: return "turn_board_cw";
    case JournalAction::TurnBoardCounterClockwise: return "turn_board_ccw";
    case JournalAction::Drop: return "drop";
    case JournalAction::Bomb: return "bomb";
    case JournalAction::Pause: return "pause";
    case JournalAction::NoSkipGotIt: return "no_skip_got_it";
    case JournalAction::OutOfBorderGotIt: return "out_of_border_got_it";
    case JournalAction::TutorialEnded: return "tutorial_ended";
    case JournalAction::VideoFinished: return "video_finished";
    case JournalAction::VideoSkipped: return "video_skipped";
    case JournalAction::Landing: return "landing";
    case JournalAction::TutorialStart: return "tutorial_start";
    case JournalAction::RewardOffered: return "reward_offered";
  }
  // Reached by a value that is no enumerator, such as one cast from a number.
  return "unknown";
}

const char* JournalEndName(JournalEnd e) {
  switch (e) {
    case JournalEnd::Won: return "won";
    case JournalEnd::Lost: return "lost";
    case JournalEnd::No: break;
  }
  return "no";
}

uint64_t LevelFileHash(std::string_view text) {
  // Every run hashes the same level file again (the simulator starts thousands): the last text
  // and its hash are kept, and comparing the text costs a small part of hashing it byte by byte.
  static thread_local std::string lastText;
  static thread_local uint64_t lastHash = 0;
  // Tells an empty text from the empty initial state; without it a first empty text would return 0
  // instead of the starting value.
  static thread_local bool known = false;
  if (known && text == lastText) return lastHash;
  uint64_t h = 1469598103934665603ULL;
  for (const char ch : text) {
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which would
    // change the hash.
    h ^= static_cast<uint8_t>(ch);
    h *= 1099511628211ULL;
  }
  lastText.assign(text);
  lastHash = h;
  known = true;
  return h;
}

uint32_t BoardHash(const Board& board) {
  // Sorted by cell, so that the hash names the board's contents and not the store's order.
  std::vector<std::tuple<int, int, int>> cells;
  for (const auto& [ct, cell] : board.Cells()) {
    const Element* e = cell.GetElement();
    if (!e) continue;
    // Type and lump share one number without collisions: type 3 gives 6 without a lump and 7 with
    // one.
    cells.emplace_back(ct.X, ct.Y, static_cast<int>(e->ElementType) * 2 + (e->HaveLump() ? 1 : 0));
  }
  std::sort(cells.begin(), cells.end());
  uint32_t h = 2166136261u;
  auto mix = [&h](int v) {
    for (int i = 0; i < 4; ++i) {
      // Goes through unsigned, low byte first, so a negative coordinate hashes alike everywhere:
      // -4 is mixed in as FC FF FF FF.
      h ^= static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
      h *= 16777619u;
    }
  };
  for (const auto& [x, y, kind] : cells) {
    mix(x);
    mix(y);
    mix(kind);
  }
  return h;
}

std::string HashHex(uint32_t hash) {
  // Eight digits and the terminator; the padding keeps leading zeros, so 0x1a2b becomes 00001a2b.
  char text[9];
  std::snprintf(text, sizeof text, "%08x", hash);
  return text;
}

// Writes in `formatVersion`, not always the newest format. A format 1 journal must hold no action
// after Landing: code 16 would spill out of its four bits into the frame delta.
std::string RunJournal::Encode() const {
  Writer w;
  w.out.reserve(64 + gameVersion.size() + events.size() * 2);
  w.out.append(Magic, sizeof Magic);
  w.Fixed(formatVersion, 2);
  // The length has one byte, so a longer version text is cut to 255 and still agrees with it.
  const size_t versionLength = std::min<size_t>(gameVersion.size(), 255);
  w.U8(static_cast<uint8_t>(versionLength));
  w.out.append(gameVersion, 0, versionLength);
  w.Fixed(static_cast<uint32_t>(levelId), 4);
  w.Fixed(levelFileHash, 8);
  w.Fixed(seed, 8);
  w.Fixed(static_cast<uint64_t>(startFrame), 8);
  w.Fixed(static_cast<uint64_t>(startWallTicks), 8);
  w.Fixed(screenWidth, 2);
  w.Fixed(screenHeight, 2);
  w.U8(flags);
  // A negative count is stored as 0; cast directly it would become a huge number that decoding
  // refuses.
  w.Var(static_cast<uint64_t>(std::max<int64_t>(frames, 0)));
  w.U8(static_cast<uint8_t>(ended));
  w.Var(static_cast<uint64_t>(std::max<int64_t>(landings, 0)));
  w.Var(static_cast<uint64_t>(std::max<int64_t>(score, 0)));
  w.Var(events.size());
  int64_t previous = 0;
  for (const JournalEvent& e : events) {
    // Frames are expected in rising order. One that goes back gets delta 0 and reads back at the
    // highest frame so far: 10, 8, 12 is stored as 10, 0, 2 and read as 10, 10, 12.
    const uint64_t delta = static_cast<uint64_t>(std::max<int64_t>(e.frame - previous, 0));
    previous = std::max(previous, e.frame);
    // In format 3 a Drop (6) ten frames after the last event is 10 * 32 + 6 = 326, two bytes.
    w.Var(delta << CodeBits(formatVersion) | static_cast<uint8_t>(e.action));
    if (e.action == JournalAction::Landing) w.Fixed(e.boardHash, 4);
  }
  // The checksum is computed before its own four bytes are appended, so it does not cover them.
  w.Fixed(Crc32(w.out), 4);
  return std::move(w.out);
}

JournalReadResult DecodeJournal(std::string_view bytes) {
  using E = JournalReadResult::Error;
  JournalReadResult r;
  // Empties the journal as well, so a refused result never carries half-read fields.
  auto fail = [&r](E e, std::string message) {
    r.error = e;
    r.message = std::move(message);
    r.journal = {};
    return r;
  };
  if (bytes.size() < sizeof Magic || bytes.substr(0, sizeof Magic) != std::string_view(Magic, sizeof Magic))
    return fail(E::NotAJournal, "not a corefall run journal");
  Reader head(bytes.substr(sizeof Magic));
  uint64_t version = 0;
  if (!head.Fixed(version, 2)) return fail(E::Truncated, "the journal is truncated");
  // The version comes before the checksum: a newer format may check itself differently.
  if (version < RunJournal::OldestReadableVersion || version > RunJournal::FormatVersion)
    return fail(E::Version, "journal format version " + std::to_string(version) + " is not supported (this game reads " +
                                std::to_string(RunJournal::OldestReadableVersion) + " to " +
                                std::to_string(RunJournal::FormatVersion) + ")");
  // Magic, version and checksum take ten bytes; fewer would let the checksum overlap the version
  // below.
  if (bytes.size() < sizeof Magic + 2 + 4) return fail(E::Truncated, "the journal is truncated");
  const std::string_view body = bytes.substr(0, bytes.size() - 4);
  Reader tail(bytes.substr(bytes.size() - 4));
  uint64_t stored = 0;
  // Cannot fail, as `tail` holds exactly four bytes.
  tail.Fixed(stored, 4);
  if (Crc32(body) != static_cast<uint32_t>(stored))
    return fail(E::Checksum, "the journal's checksum does not match (the file is damaged or truncated)");

  // `body` ends before the checksum, so Left() counts only the bytes of fields and events.
  Reader in(body.substr(sizeof Magic + 2));
  RunJournal& j = r.journal;
  j.formatVersion = static_cast<uint16_t>(version);
  bool overlong = false;
  uint8_t length = 0, flags = 0, ended = 0;
  uint64_t levelId = 0, hash = 0, seed = 0, startFrame = 0, wall = 0, width = 0, height = 0;
  uint64_t frames = 0, landings = 0, score = 0, count = 0;
  // The order of the reads is the layout, and the first one that fails stops the chain.
  if (!in.U8(length) || !in.Bytes(length, j.gameVersion) || !in.Fixed(levelId, 4) || !in.Fixed(hash, 8) ||
      !in.Fixed(seed, 8) || !in.Fixed(startFrame, 8) || !in.Fixed(wall, 8) || !in.Fixed(width, 2) ||
      !in.Fixed(height, 2) || !in.U8(flags) || !in.Var(frames, overlong) || !in.U8(ended) ||
      !in.Var(landings, overlong) || !in.Var(score, overlong) || !in.Var(count, overlong))
    return fail(E::Malformed, "the journal's header is cut short");
  // An event takes at least one byte, so a count above the bytes left is refused before memory is
  // reserved for it. The other limits keep the casts below in range.
  if (overlong || ended > 2 || count > MaxEvents || count > in.Left() || frames > (1ULL << 40) ||
      landings > (1ULL << 40) || score > (1ULL << 50))
    return fail(E::Malformed, "the journal's header holds impossible values");
  j.levelId = static_cast<int32_t>(static_cast<uint32_t>(levelId));
  j.levelFileHash = hash;
  j.seed = seed;
  j.startFrame = static_cast<int64_t>(startFrame);
  j.startWallTicks = static_cast<int64_t>(wall);
  j.screenWidth = static_cast<uint16_t>(width);
  j.screenHeight = static_cast<uint16_t>(height);
  j.flags = flags;
  j.frames = static_cast<int64_t>(frames);
  j.ended = static_cast<JournalEnd>(ended);
  j.landings = static_cast<int64_t>(landings);
  j.score = static_cast<int64_t>(score);
  j.events.reserve(static_cast<size_t>(count));
  int64_t frame = 0;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t v = 0;
    if (!in.Var(v, overlong) || overlong) return fail(E::Malformed, "the journal's events are cut short");
    const int bits = CodeBits(version);
    // Undoes the packing of Encode: 326 & 31 is 6 (Drop), and 326 >> 5 is a delta of 10.
    const uint8_t code = static_cast<uint8_t>(v & ((1u << bits) - 1));
    if (code < 1 || code > static_cast<uint8_t>(LastActionOf(version)))
      return fail(E::Malformed, "the journal holds an unknown action " + std::to_string(code));
    const uint64_t delta = v >> bits;
    // Limiting the delta first keeps the signed sum from overflowing. An event may lie one frame
    // past the count: with 100 frames, 101 is accepted and 102 refused.
    if (delta > (1ULL << 40) || frame + static_cast<int64_t>(delta) > j.frames + 1)
      return fail(E::Malformed, "the journal's event frames run past its end");
    frame += static_cast<int64_t>(delta);
    JournalEvent e{frame, static_cast<JournalAction>(code), 0};
    if (e.action == JournalAction::Landing) {
      uint64_t h = 0;
      if (!in.Fixed(h, 4)) return fail(E::Malformed, "the journal's events are cut short");
      e.boardHash = static_cast<uint32_t>(h);
    }
    j.events.push_back(e);
  }
  // Bytes left over mean that the event count and the data disagree, even under a matching
  // checksum.
  if (in.Left() != 0) return fail(E::Malformed, "the journal has bytes after its last event");
  return r;
}
