// The bot's landing search and its action loop.
#include "play/autoplayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "board/board.h"
#include "board/element.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "play/bombs_left_to_use.h"
#include "play/game_controller.h"
#include "play/game_state_settings.h"
#include "play/super_tools.h"

namespace {

using Type = Element::TypeEnum;

// The board's contents on a square window of axial coordinates, turned as the board would be.
class Grid {
 public:
  static constexpr int R = 24;
  enum Kind : uint8_t { Empty = 0, Lump = 1, Shape = 2, Fixed = 3 };
  // An occupied cell of the board as it stands.
  struct Occupant {
    CellTransform at;
    Kind kind;
  };
  static std::vector<Occupant> Occupants(const Board& board) {
    std::vector<Occupant> out;
    for (const auto& [ct, cell] : board.Cells()) {
      const Element* e = cell.GetElement();
      if (!e) continue;
      Kind k = Fixed;
      if (e->ElementType == Type::shape) k = Shape;
      if (e->ElementType == Type::lump) k = Lump;
      out.push_back({ct, k});
    }
    return out;
  }

  Grid(const std::vector<Occupant>& occupants, int zone, int clockwiseTurns) : zone_(zone) {
    // Occupied cells per ring, so that a landing's ring fill needs no walk around the ring (a
    // turn keeps a cell on its ring, and no two cells turn onto one place).
    for (const Occupant& o : occupants) {
      // Only the playing zone turns with the board.
      const CellTransform at = o.at.GetCircleRadius() <= zone_ ? o.at.GetRotated(60 * clockwiseTurns) : o.at;
      if (!InWindow(at)) continue;
      if (cells_[Index(at)] == Empty) ++ringFilled_[static_cast<size_t>(at.GetCircleRadius())];
      cells_[Index(at)] = o.kind;
    }
    // Each column's solid cells, top first, read from the finished grid.
    for (const Occupant& o : occupants) {
      const CellTransform at = o.at.GetCircleRadius() <= zone_ ? o.at.GetRotated(60 * clockwiseTurns) : o.at;
      if (!InWindow(at) || cells_[Index(at)] < Shape) continue;
      const auto column = static_cast<size_t>(at.X + R);
      auto& solids = solids_[column];
      size_t n = solidCount_[column]++;
      for (; n > 0 && solids[n - 1] > at.Y; --n) solids[n] = solids[n - 1];
      solids[n] = static_cast<int8_t>(at.Y);
      leftmostSolid_ = std::min(leftmostSolid_, at.X);
      rightmostSolid_ = std::max(rightmostSolid_, at.X);
    }
  }
  // The outermost columns that hold a solid cell (none: the left one right of the right one).
  int leftmostSolid() const { return leftmostSolid_; }
  int rightmostSolid() const { return rightmostSolid_; }
  // The smallest y' > y with a solid cell at (x, y'), or None.
  static constexpr int None = 1 << 20;
  int FirstSolidBelow(int x, int y) const {
    if (std::abs(x) > R || y >= R) return None;
    const auto column = static_cast<size_t>(x + R);
    const auto& solids = solids_[column];
    for (size_t i = 0, n = solidCount_[column]; i < n; ++i)
      if (solids[i] > y) return solids[i];
    return None;
  }
  static bool InWindow(CellTransform c) { return std::abs(c.X) <= R && std::abs(c.Y) <= R; }
  int RingFilled(int r) const { return r >= 0 && r <= 2 * R ? ringFilled_[static_cast<size_t>(r)] : 0; }
  Kind At(CellTransform c) const {
    if (std::abs(c.X) > R || std::abs(c.Y) > R) return Empty;
    return static_cast<Kind>(cells_[Index(c)] & KindBits);
  }
  // A landing's own cells are laid over the grid while it is scored, so that "filled after the
  // landing" is one look.
  void MarkPiece(CellTransform c) const {
    if (InWindow(c)) cells_[Index(c)] |= PieceBit;
  }
  void UnmarkPiece(CellTransform c) const {
    if (InWindow(c)) cells_[Index(c)] &= static_cast<uint8_t>(~PieceBit);
  }
  bool FilledAfter(CellTransform c) const { return InWindow(c) && cells_[Index(c)] != Empty; }
  // The same by index, for cells known to lie in the window.
  bool FilledAfterAt(size_t i) const { return cells_[i] != Empty; }
  bool Solid(CellTransform c) const { return At(c) >= Shape; }
  int zone() const { return zone_; }

  static constexpr size_t Index(CellTransform c) { return static_cast<size_t>((c.X + R) * (2 * R + 1) + (c.Y + R)); }
  static constexpr size_t Size = (2 * R + 1) * (2 * R + 1);

 private:
  static constexpr uint8_t KindBits = 3, PieceBit = 4;
  int zone_;
  mutable std::array<uint8_t, (2 * R + 1) * (2 * R + 1)> cells_{};
  std::array<int, 2 * R + 1> ringFilled_{};
  std::array<std::array<int8_t, 2 * R + 1>, 2 * R + 1> solids_;  // per column, the first solidCount_ sorted
  std::array<uint8_t, 2 * R + 1> solidCount_{};
  int leftmostSolid_ = R + 1, rightmostSolid_ = -R - 1;
};

// Per-landing marks on the grid's window, cleared in O(1) by moving to a new mark value: the
// empty cells already looked at as holes.
class Marks {
 public:
  void Next() { ++mark_; }
  // True the first time `c` is seen for this landing.
  bool FirstSight(CellTransform c) {
    if (!Grid::InWindow(c)) return true;
    return FirstSightAt(Grid::Index(c));
  }
  bool FirstSightAt(size_t i) {
    uint32_t& m = seen_[i];
    if (m == mark_) return false;
    m = mark_;
    return true;
  }

 private:
  uint32_t mark_ = 0;
  std::array<uint32_t, Grid::Size> seen_{};
};

// The ring of every cell of the grid's window, by index.
constexpr std::array<uint8_t, Grid::Size> MakeRadii() {
  std::array<uint8_t, Grid::Size> out{};
  for (int x = -Grid::R; x <= Grid::R; ++x)
    for (int y = -Grid::R; y <= Grid::R; ++y) out[Grid::Index({x, y})] = static_cast<uint8_t>(CellTransform(x, y).GetCircleRadius());
  return out;
}
constexpr std::array<uint8_t, Grid::Size> Radii = MakeRadii();
int RadiusAt(size_t i) { return Radii[i]; }

// A short list kept in place: a piece has a few cells and touches a few rings, and the search
// scores hundreds of landings per piece. Longer lists (no piece of the game has one) go to the heap.
template <class T>
class ShortList {
 public:
  explicit ShortList(size_t n = 0) : size_(n) {
    if (n > Inline) heap_.resize(n);
  }
  T* begin() { return heap_.empty() ? inline_.data() : heap_.data(); }
  T* end() { return begin() + size_; }
  const T* begin() const { return const_cast<ShortList*>(this)->begin(); }
  const T* end() const { return begin() + size_; }
  T& operator[](size_t i) { return begin()[i]; }
  size_t size() const { return size_; }
  void push_back(const T& v) {
    if (heap_.empty() && size_ < Inline) {
      inline_[size_++] = v;
      return;
    }
    if (heap_.empty()) heap_.assign(inline_.begin(), inline_.begin() + static_cast<std::ptrdiff_t>(size_));
    heap_.push_back(v);
    ++size_;
  }

 private:
  static constexpr size_t Inline = 8;
  size_t size_ = 0;
  std::array<T, Inline> inline_{};
  std::vector<T> heap_;
};

std::vector<CellTransform> Sorted(std::vector<CellTransform> v) {
  std::sort(v.begin(), v.end(), [](CellTransform a, CellTransform b) { return a.X != b.X ? a.X < b.X : a.Y < b.Y; });
  return v;
}

CellTransform MoveDelta(int x, bool right) {
  const bool even = std::abs(x) % 2 == 0;
  if (right) return even ? CellTransform(1, -1) : CellTransform(1, 0);
  return even ? CellTransform(-1, 1) : CellTransform(-1, 0);
}

// Scores one landing; `safe` is false when the piece would pass the zone or land outside it.
// `tie` is what the caller takes off the score afterwards. A landing that cannot end above
// `mustBeat` even with no holes (holes only take away, and every later step keeps the order of two
// scores) is left unscored, at minus infinity.
void Evaluate(const Grid& grid, const std::vector<CellTransform>& deltas, CellTransform start, bool bomb,
              Marks& marks, double tie, double mustBeat, Autoplayer::Plan& plan) {
  const int g = grid.zone();
  // The fall: the piece stops one cell above the nearest solid cell under any of its cells.
  int drop = Grid::None;
  for (const CellTransform& d : deltas) {
    const CellTransform c = start + d;
    const int below = grid.FirstSolidBelow(c.X, c.Y);
    if (below != Grid::None) drop = std::min(drop, below - c.Y - 1);
  }
  ShortList<CellTransform> cells(deltas.size());
  const CellTransform at = start + CellTransform(0, drop == Grid::None ? 0 : drop);
  CellTransform* const laid = cells.begin();
  for (size_t i = 0; i < deltas.size(); ++i) laid[i] = at + deltas[i];
  // A piece that moved at all must not have passed the zone's lower edges on the way; the way
  // down only goes further, so its last place tells.
  bool passed = drop == Grid::None;
  if (drop > 0 && drop != Grid::None)
    for (const CellTransform& c : cells)
      if (c.Y > g || c.X + c.Y > g) passed = true;
  if (passed) {
    plan.safe = false;
    plan.score = -1e9;
    return;
  }
  std::array<int, 8> radiusInPlace{};
  std::vector<int> radiusOnHeap;  // for a piece of more than eight cells
  int* radius = radiusInPlace.data();
  if (cells.size() > radiusInPlace.size()) {
    radiusOnHeap.resize(cells.size());
    radius = radiusOnHeap.data();
  }
  for (size_t i = 0; i < cells.size(); ++i) {
    radius[i] = cells[i].GetCircleRadius();
    if (radius[i] > g) {
      plan.safe = false;
      plan.score = -1e9;
      return;
    }
  }
  plan.safe = true;

  if (bomb) {
    // As many shape cells within the blast as possible, close to the core.
    int hit = 0;
    const CellTransform c = cells[0];
    for (int r = 1; r <= 2; ++r)
      for (const CellTransform& n : c.GetNeighboursAroundCurCellOnRadius(r))
        if (grid.At(n) == Grid::Shape) ++hit;
    plan.score = hit * 10.0 - c.GetCircleRadius();
    return;
  }

  double score = 0;
  int circles = 0;
  ShortList<int> rings;
  for (size_t i = 0; i < cells.size(); ++i)
    if (std::find(rings.begin(), rings.end(), radius[i]) == rings.end()) rings.push_back(radius[i]);
  for (int r : rings) {
    int filled = grid.RingFilled(r);
    for (size_t i = 0; i < cells.size(); ++i)
      if (radius[i] == r && Grid::InWindow(cells[i]) && grid.At(cells[i]) == Grid::Empty) ++filled;
    const size_t ringSize = r > 0 ? static_cast<size_t>(6 * r) : 0;
    const double fill = static_cast<double>(filled) / static_cast<double>(ringSize);
    if (filled == static_cast<int>(ringSize)) {
      ++circles;
      score += 1000.0 + 100.0 * r;
    } else {
      score += 12.0 * fill * fill;
    }
  }
  double ceiling = score;  // the score with no holes
  for (size_t i = 0; i < cells.size(); ++i) {
    ceiling -= 2.0 * radius[i];
    if (radius[i] >= g) ceiling -= 40.0;
  }
  if (ceiling - tie <= mustBeat) {
    plan.score = -std::numeric_limits<double>::infinity();
    return;
  }
  // The board after the landing, read through the grid: the piece's cells become shapes (the
  // rings above read the cells' own kinds, which the overlay leaves alone).
  marks.Next();
  struct Overlay {
    const Grid& grid;
    const ShortList<CellTransform>& cells;
    ~Overlay() {
      for (const CellTransform& c : cells) grid.UnmarkPiece(c);
    }
  } overlay{grid, cells};
  for (const CellTransform& c : cells) grid.MarkPiece(c);
  // Holes: empty cells next to the piece that are now nearly closed in.
  // Neighbours in GetNeighbours' order: the penalties add up in the same order.
  const auto& shifts = CellTransform::NeighboursShift;
  if (g + 2 <= Grid::R) {
    // The piece lies within the zone, so every cell looked at here (two steps from it at most) lies
    // in the window: neighbours are fixed steps in the grid's index.
    std::array<std::ptrdiff_t, 6> step{};
    for (size_t k = 0; k < 6; ++k)
      step[k] = static_cast<std::ptrdiff_t>(Grid::Index(shifts[k])) - static_cast<std::ptrdiff_t>(Grid::Index({0, 0}));
    for (const CellTransform& c : cells) {
      const auto ci = static_cast<std::ptrdiff_t>(Grid::Index(c));
      for (size_t k = 0; k < 6; ++k) {
        const auto ni = static_cast<size_t>(ci + step[k]);
        if (grid.FilledAfterAt(ni) || RadiusAt(ni) > g || !marks.FirstSightAt(ni)) continue;
        int closed = 0;
        for (const std::ptrdiff_t t : step)
          if (grid.FilledAfterAt(static_cast<size_t>(static_cast<std::ptrdiff_t>(ni) + t))) ++closed;
        if (closed >= 4) score -= 6.0 * (closed - 3);
      }
    }
  } else {
    for (const CellTransform& c : cells)
      for (const CellTransform& s : shifts) {
        const CellTransform n = c + s;
        if (grid.FilledAfter(n) || n.GetCircleRadius() > g || !marks.FirstSight(n)) continue;
        int closed = 0;
        for (const CellTransform& t : shifts)
          if (grid.FilledAfter(n + t)) ++closed;
        if (closed >= 4) score -= 6.0 * (closed - 3);
      }
  }
  for (size_t i = 0; i < cells.size(); ++i) {
    const int r = radius[i];
    score -= 2.0 * r;
    if (r >= g) score -= 40.0;
  }
  plan.score = score;
  plan.circles = circles;
  for (size_t i = 0; i < cells.size(); ++i) plan.highestRing = std::max(plan.highestRing, radius[i]);
}

// A popup on screen is answered with its button; true while it shows.
bool ClickIfShown(engine::GameObject* popup, const char* button) {
  if (!popup || !popup->activeInHierarchy()) return false;
  if (engine::GameObject* b = popup->Find(std::string("Panel/") + button))
    if (auto* button = b->GetComponent<engine::UiButton>()) button->Click();
  return true;
}

}  // namespace

void DropOnlyStep(GameController& c) {
  if (ClickIfShown(c.m_noSkipPopup, "GotIt") || ClickIfShown(c.m_outOfBorderPopup, "GotIt")) return;
  if (c.m_activeShape && !c.m_dropShape) c.DropDown();
}

std::optional<BotSkill> BotSkill::Named(std::string_view name) {
  // Frames at 60 a second. A casual player sees a piece in about a third of a second, taps about
  // six times a second, thinks two board turns and seven columns ahead at most, and puts one piece
  // in five somewhere else that fits. Set so that the casual bot loses some levels of the later
  // chapters, the novice loses many and the expert hardly any.
  struct Entry {
    std::string_view name;
    BotSkill skill;  // reaction, between taps, board turns, columns, mistakes, their band, late turns, their wait
  };
  static const Entry skills[] = {
      {"novice", {36, 14, 1, 4, 0.35, 1, 0.3, 30}},
      {"casual", {22, 9, 2, 7, 0.2, 1, 0.15, 20}},
      {"expert", {12, 5, 3, 11, 0.06, 0.5, 0.05, 10}},
  };
  for (const Entry& e : skills)
    if (e.name == name) return e.skill;
  return std::nullopt;
}

Autoplayer::Plan Autoplayer::Choose() const { return Search(nullptr); }

std::vector<Autoplayer::Plan> Autoplayer::Candidates() const {
  std::vector<Plan> all;
  Search(&all);
  std::stable_sort(all.begin(), all.end(), [](const Plan& a, const Plan& b) { return a.score > b.score; });
  return all;
}

Autoplayer::Plan Autoplayer::Search(std::vector<Plan>* all) const {
  Plan best;
  ElementContainer* piece = m_controller.m_activeShape;
  Board* board = m_controller.m_board;
  if (!piece || !board) return best;
  const bool bomb = piece->IsSuperTool();
  const auto marks = std::make_unique<Marks>();
  std::vector<CellTransform> base;
  for (const Element* e : piece->Elements()) base.emplace_back(e->Xdelta, e->Ydelta);
  const int turnsLeft = std::min(2, m_skill.maxBoardTurns), turnsRight = std::min(3, m_skill.maxBoardTurns);
  // The piece's distinct orientations (turns that give the same cells are looked at once), the
  // same for every board turn.
  struct Orientation {
    int index;  // sixth turns of the piece
    std::vector<CellTransform> deltas;
  };
  std::vector<Orientation> orientations;
  std::vector<std::vector<CellTransform>> seenShapes;
  for (int o = 0; o < (bomb ? 1 : 6); ++o) {
    std::vector<CellTransform> deltas;
    for (const CellTransform& d : base) deltas.push_back(d.GetRotated(60 * o));
    auto key = Sorted(deltas);
    if (std::find(seenShapes.begin(), seenShapes.end(), key) != seenShapes.end()) continue;
    seenShapes.push_back(std::move(key));
    orientations.push_back({o, std::move(deltas)});
  }
  const std::vector<CellTransform>* bestDeltas = nullptr;
  // The board is read once; each board turn lays its occupied cells out afresh.
  const std::vector<Grid::Occupant> occupants = Grid::Occupants(*board);
  for (int turns = -turnsLeft; turns <= turnsRight; ++turns) {
    const Grid grid(occupants, board->GameZoneSize(), turns);
    for (const auto& [o, deltas] : orientations) {
      // Walk the columns both ways from where the piece stands, as the moves would take it.
      for (const bool right : {true, false}) {
        CellTransform at = piece->Coords();
        for (int step = 0; step <= m_skill.maxColumnSteps; ++step) {
          if (step > 0) at = at + MoveDelta(at.X, right);
          if (step == 0 && !right) continue;
          // Past the last column with a solid cell the piece falls off the board here and at
          // every further step: unsafe landings, which cannot beat a best that is at least as
          // good as any unsafe one.
          if (!all && best.score >= -1e9) {
            int nearest = right ? Grid::R + 1 : -Grid::R - 1;
            for (const CellTransform& d : deltas)
              nearest = right ? std::min(nearest, at.X + d.X) : std::max(nearest, at.X + d.X);
            if (right ? nearest > grid.rightmostSolid() : nearest < grid.leftmostSolid()) break;
          }
          Plan p;
          p.boardTurns = turns;
          p.column = at.X;
          // Fewer actions break ties.
          const double tie = 0.01 * (std::abs(turns) + step + (o == 0 ? 0 : 1));
          // Only the best landing is wanted unless every one is: the rest need not be scored whole.
          const double mustBeat = all ? -std::numeric_limits<double>::infinity() : best.score;
          Evaluate(grid, deltas, at, bomb, *marks, tie, mustBeat, p);
          p.score -= tie;
          if (all) {
            p.deltas = deltas;
            all->push_back(p);
          }
          if (p.score > best.score) {
            best = std::move(p);
            bestDeltas = &deltas;
          }
        }
      }
    }
  }
  if (bestDeltas) best.deltas = *bestDeltas;
  return best;
}

void Autoplayer::GuidedStep() {
  GameController& c = m_controller;
  // At a player's pace, so that the guide's hints and waits come between the actions.
  if (m_guidedWait > 0) {
    --m_guidedWait;
    return;
  }
  m_guidedWait = 20;
  if (c.m_pause || !c.m_activeShape || c.BoardRotating()) return;
  const GameStateSettings s = c.StateSettings;
  if (HasFlag(s, GameStateSettings::DropBomb) && m_bombs && !c.m_activeShape->IsSuperTool() &&
      c.m_progressInfo->BombsCanUse() > 0) {
    m_bombs->UseBomb();
    if (c.m_activeShape && c.m_activeShape->IsSuperTool()) ++bombsPressed;
  } else if (HasFlag(s, GameStateSettings::AbleToMoveShapeRight)) {
    c.MoveRight();
  } else if (HasFlag(s, GameStateSettings::AbleToMoveShapeLeft)) {
    c.MoveLeft();
  } else if (HasFlag(s, GameStateSettings::AbleToRotateMapRight)) {
    c.TryRotateBoard(true);
  } else if (HasFlag(s, GameStateSettings::AbleToRotateMapLeft)) {
    c.TryRotateBoard(false);
  } else if (HasFlag(s, GameStateSettings::AbleToDropShape) &&
             (!c.m_dropShape || !HasFlag(s, GameStateSettings::ShapeFalling))) {
    c.DropDown();  // again, as a player swipes again when the piece did not go
  }
}

int Autoplayer::Jitter(int frames) {
  if (frames <= 0) return 0;
  return frames + static_cast<int>(m_rng() % static_cast<uint64_t>(frames / 2 + 1));
}

void Autoplayer::Replan() {
  m_planned = m_controller.m_activeShape->gameObject();
  m_lateTurn = false;
  m_movesDone = false;
  if (m_skill.mistakeRate > 0 && std::uniform_real_distribution<double>(0, 1)(m_rng) < m_skill.mistakeRate) {
    std::vector<Plan> safe;
    for (Plan& p : Candidates())
      if (p.safe) safe.push_back(std::move(p));
    if (safe.size() > 1) {
      const size_t band = std::max<size_t>(1, std::min(safe.size() - 1, static_cast<size_t>(std::ceil(m_skill.mistakeBand * static_cast<double>(safe.size())))));
      m_plan = safe[1 + m_rng() % band];
      ++mistakes;
    } else {
      m_plan = safe.empty() ? Choose() : safe.front();
    }
  } else {
    m_plan = Choose();
  }
  if (m_skill.lateTurnRate > 0 && m_plan.boardTurns != 0 &&
      std::uniform_real_distribution<double>(0, 1)(m_rng) < m_skill.lateTurnRate)
    m_lateTurn = true;
  m_targetAngle = m_controller.m_board->Angle() + 60 * m_plan.boardTurns;
  m_refusals = 0;
  m_dropped = false;
  m_wait = Jitter(m_skill.reactionFrames);
}

void Autoplayer::Step() {
  GameController& c = m_controller;
  if (c.gameOver() || c.blocked()) return;
  if (ClickIfShown(c.m_noSkipPopup, "GotIt") || ClickIfShown(c.m_outOfBorderPopup, "GotIt")) {
    m_planned = nullptr;  // the piece starts again from the top
    return;
  }
  if (!m_lookedForStartPopup) {
    m_lookedForStartPopup = true;
    if (engine::Scene* scene = c.gameObject()->OwningScene())
      for (const auto& root : scene->roots())
        root->VisitHierarchy(true, [&](const engine::GameObject& o) {
          if (o.name == "TutorialStartPopup") m_startPopup = const_cast<engine::GameObject*>(&o);
          return !m_startPopup;
        });
  }
  if (ClickIfShown(m_startPopup.get(), "Start")) return;
  // The landing sequence takes the board turns away for a while; any other missing flag is a guide.
  if ((c.StateSettings | GameStateSettings::AbleToRotateMapLeft | GameStateSettings::AbleToRotateMapRight) !=
      GameStateSettings::All) {
    GuidedStep();
    m_planned = nullptr;  // plan afresh once the guide hands over
    return;
  }
  if (c.m_pause || !c.m_activeShape || c.BoardRotating()) return;
  if (m_planned.get() != c.m_activeShape->gameObject()) {
    Replan();
    // No landing keeps this shape in the zone, or the best one stacks it at the zone's edge: a bomb
    // does better.
    if ((!m_plan.safe || m_plan.highestRing >= c.m_board->GameZoneSize() - 1) && m_bombs && !c.m_activeShape->IsSuperTool() && c.m_progressInfo->BombsCanUse() > 0) {
      m_bombs->UseBomb();
      if (c.m_activeShape && c.m_activeShape->IsSuperTool()) {
        ++bombsPressed;
        Replan();
      }
    }
    return;
  }
  if (m_dropped) return;
  if (m_wait > 0) {
    --m_wait;
    return;
  }
  m_wait = Jitter(m_skill.actionFrames);
  if (m_refusals > 8) {
    c.DropDown();
    m_dropped = true;
    return;
  }
  const int angle = c.m_board->Angle();
  const bool turnLeft = angle != m_targetAngle;
  if (turnLeft && (!m_lateTurn || m_movesDone)) {
    c.TryRotateBoard(m_targetAngle > angle);
    if (!c.BoardRotating()) ++m_refusals;
    return;
  }
  std::vector<CellTransform> now;
  for (const Element* e : c.m_activeShape->Elements()) now.emplace_back(e->Xdelta, e->Ydelta);
  if (!c.m_activeShape->IsSuperTool() && Sorted(now) != Sorted(m_plan.deltas)) {
    c.UserRotateShape();
    std::vector<CellTransform> after;
    for (const Element* e : c.m_activeShape->Elements()) after.emplace_back(e->Xdelta, e->Ydelta);
    if (after == now) ++m_refusals;
    return;
  }
  const int x = c.m_activeShape->m_X;
  if (x != m_plan.column) {
    if (x < m_plan.column)
      c.MoveRight();
    else
      c.MoveLeft();
    if (c.m_activeShape->m_X == x) ++m_refusals;
    return;
  }
  if (turnLeft) {
    // A late turn: the piece is in place and the player only now turns the board.
    m_movesDone = true;
    m_wait = Jitter(m_skill.lateTurnFrames);
    ++lateTurns;
    return;
  }
  c.DropDown();
  m_dropped = true;
}
