// The journal player and the headless replay.
#include "scenes/journal_replay.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/context.h"
#include "engine/engine.h"
#include "levels/level_file.h"
#include "services/level_progress_manager.h"
#include "levels/level_provider.h"
#include "play/bombs_left_to_use.h"
#include "play/build_info.h"
#include "play/game_controller.h"
#include "play/game_progress_info.h"
#include "scenes/game_scene.h"
#include "scenes/headless_game.h"
#include "services/settings_controller.h"
#include "tutorial/level1_tutorial.h"
#include "tutorial/no_out_of_border.h"
#include "tutorial/no_shape_skip_script.h"

namespace journal {

using Assets::Scripts::Level::LevelProgressManager;
using Assets::Scripts::Level::LevelProvider;

JournalPlayer::JournalPlayer(RunJournal journal, GameController& controller, BombsLeftToUse* bombs)
    : m_journal(std::move(journal)), m_controller(controller), m_bombs(bombs) {}

// Replays an action by calling the entry points that play itself uses, so the game's own rules
// decide whether it takes effect. BeforeFrame has already moved m_next past this event, and the
// bomb case relies on that to look at the one that follows.
void JournalPlayer::Dispatch(const JournalEvent& e) {
  GameController& c = m_controller;
  switch (e.action) {
    case JournalAction::MoveLeft: c.MoveLeft(); break;
    case JournalAction::MoveRight: c.MoveRight(); break;
    case JournalAction::RotatePiece: c.UserRotateShape(); break;
    case JournalAction::TurnBoardClockwise: c.TryRotateBoard(true); break;
    case JournalAction::TurnBoardCounterClockwise: c.TryRotateBoard(false); break;
    case JournalAction::Drop: c.DropDown(); break;
    case JournalAction::Bomb:
      if (m_bombs) {
        // With no bomb left the run asked for the rewarded video: the journal says whether it
        // was ready (the outcome follows the action at its frame).
        const bool offered = m_next < m_journal.events.size() &&
                             m_journal.events[m_next].action == JournalAction::RewardOffered &&
                             m_journal.events[m_next].frame == e.frame;
        // The forced answer covers this one call and is cleared right after it. A bomb at frame
        // 300 followed by RewardOffered at frame 300 gives true; if the next event is a move, or
        // has frame 301, it gives false and no offer is forced.
        m_bombs->ForcedAdReady = offered;
        m_bombs->UseBomb();
        m_bombs->ForcedAdReady.reset();
      } else {
        c.NewBomb();
      }
      break;
    // The same call pauses a running game and brings a paused one back through the countdown, so
    // one action serves for both.
    case JournalAction::Pause: c.SwitchPause(true); break;
    case JournalAction::NoSkipGotIt:
      if (auto* script = c.m_noSkipPopup ? c.m_noSkipPopup->GetComponent<NoShapeSkipScript>() : nullptr) script->GotIt();
      break;
    case JournalAction::OutOfBorderGotIt:
      if (auto* script = c.m_outOfBorderPopup ? c.m_outOfBorderPopup->GetComponent<NoOutOfBorder>() : nullptr)
        script->GotIt();
      break;
    case JournalAction::TutorialEnded: c.LogicObject_TutorialEnded(nullptr); break;
    case JournalAction::VideoFinished:
    case JournalAction::VideoSkipped:
      // The journal stands in for the video service here: the recorded result goes straight to the
      // handler, so no video has to be shown.
      if (m_bombs)
        m_bombs->onRewardedVideoShown(e.action == JournalAction::VideoFinished ? engine::ShowResult::Finished
                                                                               : engine::ShowResult::Skipped);
      break;
    // A scene without the first guide has nothing to start, and the action then passes without
    // effect.
    case JournalAction::TutorialStart:
      if (engine::Scene* scene = engine::Ctx().scenes.Current())
        if (engine::GameObject* tutorial = scene->Find("Tutorial"))
          if (auto* guide = tutorial->GetComponent<Assets::Scripts::Tutorial::Level1Tutorial>()) guide->StartTutorial();
      break;
    case JournalAction::RewardOffered:  // an outcome, taken with its bomb
    case JournalAction::Landing: break;  // a check, not an action
  }
}

// Applies each event due by now, in journal order, before the frame runs. With 12 frames run,
// events stamped 12 or earlier go out and one stamped 13 waits. The index moves on before Dispatch
// so that a bomb can peek at its outcome; landings and offers are stepped over because they record
// results.
void JournalPlayer::BeforeFrame() {
  while (m_next < m_journal.events.size() && m_journal.events[m_next].frame <= m_frame) {
    const JournalEvent& e = m_journal.events[m_next++];
    if (e.action != JournalAction::Landing && e.action != JournalAction::RewardOffered) Dispatch(e);
  }
}

// Landings are paired by their order, not by frame. With four already seen and a fifth just made,
// the first four are skipped, and the inner loop picks the journal's fifth landing to compare. The
// counter goes up before any message is built, so messages count from one. Several landings made
// in one frame are handled in the same pass.
void JournalPlayer::CheckLandings() {
  // The replayed run journals its own landings; each must be the recorded one.
  const auto& mine = m_controller.m_journal.events;
  size_t index = 0;
  for (const JournalEvent& e : mine) {
    if (e.action != JournalAction::Landing) continue;
    if (index++ < m_landingsSeen) continue;
    size_t recorded = 0;
    const JournalEvent* want = nullptr;
    for (const JournalEvent& r : m_journal.events)
      if (r.action == JournalAction::Landing && recorded++ == m_landingsSeen) {
        want = &r;
        break;
      }
    ++m_landingsSeen;
    if (!want) {
      if (m_journal.ended != JournalEnd::No)
        m_divergence = "the replay landed more pieces than the journal (" + std::to_string(m_landingsSeen) + ")";
      // A run that had not ended may land more after the journal's last frame: not a divergence.
      continue;
    }
    // Both must agree: the same board reached one frame early or late already counts as a
    // divergence, since later actions are tied to frame numbers.
    if (want->frame != e.frame || want->boardHash != e.boardHash) {
      m_divergence = "the replay went another way at landing " + std::to_string(m_landingsSeen) + " (frame " +
                     std::to_string(e.frame) + ", board " + HashHex(e.boardHash) + "; the journal has frame " +
                     std::to_string(want->frame) + ", board " + HashHex(want->boardHash) + ")";
      return;
    }
  }
}

// Call once after each frame run, as the count is what BeforeFrame compares event frames with.
// Checking stops at the first divergence, so its message is kept, and each later call returns
// false too.
bool JournalPlayer::AfterFrame() {
  ++m_frame;
  if (m_divergence.empty()) CheckLandings();
  return m_divergence.empty();
}

// An ended journal may finish before its frame count is used up, if the replayed game is over
// sooner; Finish then reports the difference. For a journal without an end, game over does not
// stop the replay and only the frame count does.
bool JournalPlayer::Done() const {
  if (m_frame >= m_journal.frames) return true;
  return m_journal.ended != JournalEnd::No && m_controller.gameOver();
}

// Settles what the per-frame checks can't see. The extra BeforeFrame is needed for actions made
// after the last frame: in a journal of 500 frames, an event stamped 500 is not yet due when the
// 500th frame starts, and the loop stops before sending it. The kind of end and its frame are
// compared only when the journal has an end.
void JournalPlayer::Finish() {
  BeforeFrame();
  if (!m_divergence.empty()) return;
  // Each landing of the replay was checked as it came; one the replay never made was not.
  if (m_controller.m_journal.landings < m_journal.landings) {
    m_divergence = "the replay landed " + std::to_string(m_controller.m_journal.landings) + " pieces, the journal " +
                   std::to_string(m_journal.landings);
    return;
  }
  if (m_journal.ended != JournalEnd::No) {
    if (m_controller.m_journal.ended != m_journal.ended)
      m_divergence = std::string("the journal's run ended ") + JournalEndName(m_journal.ended) + ", the replay's " +
                     JournalEndName(m_controller.m_journal.ended);
    else if (m_controller.m_journal.frames != m_journal.frames)
      m_divergence = "the journal's run ended at frame " + std::to_string(m_journal.frames) + ", the replay's at " +
                     std::to_string(m_controller.m_journal.frames);
  }
}

// Makes the controller use the journal's seed, flags and format in place of its own, and sets the
// scene's walk rule from the format version. It acts on the current scene, so build that first,
// and call this before the first frame.
void PlayAsRecorded(GameController& c, const RunJournal& j) {
  c.ForcedRunSeed = j.seed;
  c.ForcedJournalFlags = j.flags;
  c.ForcedJournalFormat = RunJournal::ContinuedFormat(j.formatVersion);
  if (engine::Scene* scene = engine::Ctx().scenes.Current())
    scene->walkStopsAtDestroyed = RunJournal::WalkStopsAtDestroyed(j.formatVersion);
}

void PrepareResume(GameController& c, const RunJournal& j) {
  PlayAsRecorded(c, j);
  c.ResumingRun = true;
  engine::Context& ctx = engine::Ctx();
  ctx.clock.Reset();
  // One frame short, so that the next frame to run is the recorded start: startFrame 240 advances
  // 239. A start of 0 or 1 advances nothing.
  ctx.clock.Advance(std::max<int64_t>(j.startFrame - 1, 0));
}

// Holds the catch-up's side of the exchange while play is live, and the live side while a slice
// runs. Swap is its own inverse, so calls must come in pairs. The sound pointer starts null, which
// leaves the audio without a backend during the first slice and each later one. The frame clock is
// not exchanged: the replayed frames advance the live one.
struct CatchUpWorld {
  engine::Input input;
  std::unique_ptr<engine::AnalyticsSink> analytics = std::make_unique<engine::RecordingAnalytics>();
  std::unique_ptr<engine::WallClock> wallClock;
  engine::ManualWallClock* wall = nullptr;
  engine::AudioBackend* sound = nullptr;

  // Trades the live context's input, analytics, wall clock and sound for the catch-up's, and back.
  void Swap() {
    engine::Context& ctx = engine::Ctx();
    std::swap(ctx.input, input);
    std::swap(ctx.services.analytics, analytics);
    std::swap(ctx.wallClock, wallClock);
    engine::AudioBackend* live = ctx.audio.backend();
    ctx.audio.SetBackend(sound);
    sound = live;
  }
};

// The journal is moved into the player last, because the frame count and the clock's start are
// read from it first. At 60 frames a second, a journal of 600 frames starts the clock ten seconds
// before now.
CatchUpRun::CatchUpRun(GameController& c, BombsLeftToUse* bombs, RunJournal j)
    : m_controller(c), m_journalFrames(j.frames), m_world(std::make_unique<CatchUpWorld>()) {
  // Wall time follows the frames, ending now: what times itself on it (the explosions' pieces,
  // the run's start) runs as it did in play instead of piling up in one instant.
  auto frameClock = std::make_unique<engine::ManualWallClock>(
      engine::Ctx().wallClock->NowTicks() - j.frames * engine::ticks::PerSecond / engine::FrameClock::FramesPerSecond);
  // Taken before the move, since Step has to advance this clock even after Swap has handed its
  // ownership to the context.
  m_world->wall = frameClock.get();
  m_world->wallClock = std::move(frameClock);
  m_player = std::make_unique<JournalPlayer>(std::move(j), c, bombs);
}

// Defined here because the unique_ptr can destroy CatchUpWorld only where that type is complete.
CatchUpRun::~CatchUpRun() = default;

// A finished run reports 1 even if it stopped early, and a journal with no frames does so without
// dividing by zero. After 150 of 600 frames the result is 0.25.
double CatchUpRun::Progress() const {
  if (m_over || m_journalFrames <= 0) return 1;
  return std::clamp(static_cast<double>(m_player->FramesRun()) / static_cast<double>(m_journalFrames), 0.0, 1.0);
}

// Runs one slice of the catch-up and returns true once it is over, after which further calls do
// nothing. Time is checked after a frame, so a slice with work left runs at least one frame and
// may exceed its budget by part of one. A budget of zero or less runs to the end.
bool CatchUpRun::Step(double budgetSeconds) {
  if (m_over) return true;
  ++m_slices;
  const auto start = std::chrono::steady_clock::now();
  m_world->Swap();
  try {
    bool held = true;
    do {
      if (m_player->Done()) break;
      m_player->BeforeFrame();
      engine::Engine::RunFrame();
      m_world->wall->AdvanceSeconds(1.0 / engine::FrameClock::FramesPerSecond);
      held = m_player->AfterFrame();
    } while (held && (budgetSeconds <= 0 ||
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < budgetSeconds));
    if (!held || m_player->Done()) {
      // Finish is skipped after a divergence, as the replay stopped midway and its end has nothing
      // to be compared with.
      if (held) m_player->Finish();
      m_divergence = m_player->Divergence();
      m_over = true;
    }
  } catch (const std::exception& e) {
    // An exception ends the run as a divergence instead of leaving Step, so the second Swap below
    // still gives the live context its own parts back.
    m_divergence = std::string("the catch-up failed: ") + e.what();
    m_over = true;
  }
  m_world->Swap();
  if (m_over) {
    GameController& c = m_controller;
    // Done after the live parts are back, so the pause belongs to the player's session. The test
    // for m_pause matters: the same call on a game the journal left paused would start it again.
    if (!c.m_pause && !c.gameOver() && !c.blocked()) c.SwitchPause(true);
  }
  return m_over;
}

// With a budget of 0 a single Step goes all the way, so the loop body has nothing to do. An empty
// result means the replay matched.
std::string CatchUp(GameController& c, BombsLeftToUse* bombs, const RunJournal& j) {
  CatchUpRun run(c, bombs, j);
  while (!run.Step(0)) {
  }
  return run.Divergence();
}

std::string ReplayOutcome::Json() const {
  nlohmann::ordered_json j;
  j["level"] = level;
  j["frames"] = frames;
  j["landings"] = landings;
  j["score"] = score;
  j["ended"] = JournalEndName(ended);
  j["board_hash"] = HashHex(boardHash);
  if (!Ok()) j["error"] = message;
  return j.dump();
}

// The version is tested first, so a journal that fails on both counts is reported as a version
// mismatch. An outcome with no error set means the journal may be replayed.
ReplayOutcome CheckJournal(const RunJournal& journal, std::string_view levelFileText) {
  ReplayOutcome r;
  r.level = journal.levelId;
  if (journal.gameVersion != corefall::GameVersion()) {
    r.error = ReplayOutcome::Error::GameVersion;
    r.message = "the journal was recorded by game version " + journal.gameVersion + ", this is " +
                corefall::GameVersion();
    return r;
  }
  if (LevelFileHash(levelFileText) != journal.levelFileHash) {
    r.error = ReplayOutcome::Error::LevelFile;
    r.message = "the level file is not the one the journal was recorded with (hash " +
                std::to_string(LevelFileHash(levelFileText)) + ", the journal's " +
                std::to_string(journal.levelFileHash) + ")";
  }
  return r;
}

namespace {

ReplayOutcome Refused(ReplayOutcome::Error e, std::string message, int level = 0) {
  ReplayOutcome r;
  r.error = e;
  r.message = std::move(message);
  r.level = level;
  return r;
}

ReplayOutcome Replay(const RunJournal& j, const std::string& levelText, const ReplayLimits& limits) {
  // Parsed here just to refuse a bad file or an absent level with a clear message; the game gets
  // the text itself through the headless context.
  const auto parsed = Assets::Scripts::Level::ParseLevelFile(levelText);
  if (!parsed.Ok()) return Refused(ReplayOutcome::Error::LevelFile, "the level file does not read: " + parsed.error, j.levelId);
  if (std::none_of(parsed.levels.begin(), parsed.levels.end(), [&](const auto& l) { return l.LevelId == j.levelId; }))
    return Refused(ReplayOutcome::Error::Level, "the level file has no level " + std::to_string(j.levelId), j.levelId);

  // The run draws from its own seeded source; the context's is left as made.
  scenes::HeadlessGameSetup setup;
  setup.seed = std::nullopt;
  setup.screenWidth = j.screenWidth;
  setup.screenHeight = j.screenHeight;
  setup.wallStartTicks = j.startWallTicks;
  const scenes::HeadlessGame game(levelText, setup);
  engine::Context& ctx = game.ctx();
  Assets::Scripts::SettingsController::SetAutoRotation(j.Has(RunJournal::AutoRotation));
  Assets::Scripts::SettingsController::SetReducedMotion(j.Has(RunJournal::ReducedMotion));
  if (j.Has(RunJournal::NoSkipShown)) LevelProgressManager::OnNoSkipShown();
  if (j.Has(RunJournal::GameOverShown)) LevelProgressManager::OnGameOverShown();
  // The level, settings and flags are put in place before the scene is built, and after the
  // headless game has set its own context.
  LevelProvider::SetActiveLevel(j.levelId);
  // The float timers read the frame clock's absolute time: the run starts on its recorded frame.
  ctx.clock.Reset();
  ctx.clock.Advance(std::max<int64_t>(j.startFrame - 1, 0));

  ReplayOutcome r;
  r.level = j.levelId;
  try {
    scenes::GameSceneOptions options;
    options.guidedTutorials = j.Has(RunJournal::GuidedTutorials);
    scenes::GameSceneParts parts = scenes::BuildGameScene(*ctx.scenes.Current(), options);
    GameController& c = *parts.controller;
    PlayAsRecorded(c, j);
    JournalPlayer player(j, c, parts.bombs);
    const auto started = std::chrono::steady_clock::now();
    // Done is asked before the limits, so a journal of exactly maxFrames frames still completes,
    // while one frame more is refused.
    while (!player.Done()) {
      if (player.FramesRun() >= limits.maxFrames) {
        r.error = ReplayOutcome::Error::Limit;
        r.message = "the replay reached its limit of " + std::to_string(limits.maxFrames) + " frames";
        break;
      }
      // The clock is read at frames 0, 256, 512 and so on, to keep its cost out of the loop, so a
      // replay can run up to 255 frames past its time limit. A limit of zero or less turns this
      // off.
      if (limits.maxSeconds > 0 && (player.FramesRun() & 255) == 0 &&
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() > limits.maxSeconds) {
        r.error = ReplayOutcome::Error::Limit;
        r.message = "the replay reached its time limit";
        break;
      }
      player.BeforeFrame();
      game.Frame();
      if (c.blocked()) {
        r.error = ReplayOutcome::Error::Failed;
        r.message = "the level could not start";
        break;
      }
      if (!player.AfterFrame()) break;
    }
    // A divergence leaves the loop with no error set, and the next test turns it into one. Finish
    // is left out after a limit or a failed start, where its message would hide the real cause.
    if (r.Ok() && player.Divergence().empty()) player.Finish();
    if (r.Ok() && !player.Divergence().empty()) {
      r.error = ReplayOutcome::Error::Diverged;
      r.message = player.Divergence();
    }
    // Reached after a limit or a divergence as well, so the outcome tells how far the replay got;
    // an exception skips it.
    c.SyncJournal();
    r.frames = c.m_journal.frames;
    r.landings = c.m_journal.landings;
    r.score = c.m_progressInfo ? c.m_progressInfo->CleanedCircleSum() : 0;
    r.ended = c.m_journal.ended;
    r.boardHash = c.JournalBoardHash();
  } catch (const std::exception& e) {
    r.error = ReplayOutcome::Error::Failed;
    r.message = std::string("the replay failed: ") + e.what();
  }
  return r;
}

}  // namespace

ReplayOutcome ReplayJournal(std::string_view journalBytes, std::string_view levelFileText, const ReplayLimits& limits) {
  // The hash asked for is ignored and the given text returned; CheckJournal then refuses it if it
  // is not the journal's file.
  return ReplayJournal(
      journalBytes, [&](uint64_t) { return std::optional<std::string>(std::string(levelFileText)); }, limits);
}

// Refuses in order of what is known: unreadable bytes, no level file for the hash, then a wrong
// version or file. No scene is built until these pass. An empty findLevelFile counts as finding
// nothing.
ReplayOutcome ReplayJournal(std::string_view journalBytes,
                            const std::function<std::optional<std::string>(uint64_t)>& findLevelFile,
                            const ReplayLimits& limits) {
  const JournalReadResult read = DecodeJournal(journalBytes);
  if (!read.Ok()) return Refused(ReplayOutcome::Error::Journal, read.message);
  const RunJournal& j = read.journal;
  const std::optional<std::string> levelText = findLevelFile ? findLevelFile(j.levelFileHash) : std::nullopt;
  if (!levelText)
    return Refused(ReplayOutcome::Error::LevelFile,
                   "no level file with the journal's hash " + std::to_string(j.levelFileHash), j.levelId);
  ReplayOutcome check = CheckJournal(j, *levelText);
  if (!check.Ok()) return check;
  return Replay(j, *levelText, limits);
}

}  // namespace journal
