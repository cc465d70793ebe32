// Progress, score and the skip test of one run.
#include "play/game_progress_info.h"

#include <cmath>
#include <stdexcept>

#include "board/element.h"

// Turns cleared circles into points and keeps one run's totals beside a record of the landing in
// progress. That record is opened by NewUserActionResult, filled by CleanedCircle and closed by
// FinishUserActionResult, which hands it to subscribers. Bombs are a separate counter, spent by
// UseBomb. The skip test changes no state: it turns a piece's elements into cells and compares
// their coordinates with lines taken from the board size.
GameProgressInfo::GameProgressInfo(std::shared_ptr<Assets::Scripts::Level::LevelDescription> description)
    : m_description(std::move(description)) {}

void GameProgressInfo::CleanedCircle(int circleRadius, int elementCount, int lumpsCount) {
  m_cleanedElementsCount += elementCount;
  // The radius term is a float product widened to double; the rest is double arithmetic. This
  // exact order makes radius 10 with 60 elements and 45 lumps score 129999, as the game always has.
  const double radiusTerm = static_cast<double>(static_cast<float>(circleRadius) * 100.0f);
  // A lump weighs as much as three extra elements, and the cast drops the fraction: radius 2 with
  // 12 elements and 1 lump gives 200 / 1.5 * 15 = 2000.
  const int points = static_cast<int>(radiusTerm / 1.5 * static_cast<double>(elementCount + 3 * lumpsCount));
  m_cleanedCircleSum += points;
  // The run's totals above grow even when no landing record is open.
  if (m_curUserActionResult) {
    m_curUserActionResult->ElementsCleared += elementCount;
    m_curUserActionResult->LumpsCleared += lumpsCount;
    m_curUserActionResult->CirclesCleared += 1;
    m_curUserActionResult->ActionScore += points;
  }
}

void GameProgressInfo::FinishUserActionResult() {
  if (m_curUserActionResult && m_curUserActionResult->CirclesCleared > 0) {
    // The record is copied and closed before the event fires, so a handler finds CurrentResult
    // empty and a record it opens is not wiped afterwards.
    const UserActionResultEventArgs args{*m_curUserActionResult};
    m_curUserActionResult.reset();
    OnUserActionResult.Invoke(*this, args);
    return;
  }
  m_curUserActionResult.reset();
}

void GameProgressInfo::UseBomb() {
  // Throwing before the decrement leaves the count unchanged and raises no event.
  if (m_bombsCanUse <= 0) throw std::logic_error("No elements left to skip!");
  m_bombsCanUse -= 1;
  OnShapeSkipped.Invoke(*this);
}

std::optional<bool> GameProgressInfo::OutOfScope(int coord, int line) {
  if (line == 0) return std::nullopt;
  return line < 0 ? coord < line : coord > line;
}

template <class T>
std::vector<T> GameProgressInfo::EnumerateChilds(const ElementContainer& element,
                                                 const std::function<T(CellTransform)>& func) {
  std::vector<T> out;
  for (const Element* e : element.gameObject()->GetComponentsInChildren<Element>(true))
    out.push_back(func(CellTransform(element.m_X + e->Xdelta, element.m_Y + e->Ydelta)));
  return out;
}
// The template's body is in this .cpp, so other sources can link only against instantiations named
// here; a new T needs its own line.
template std::vector<bool> GameProgressInfo::EnumerateChilds<bool>(const ElementContainer&,
                                                                  const std::function<bool(CellTransform)>&);

bool GameProgressInfo::TryingToSkipElement(const ElementContainer& element, int /*angle*/, int boardSize) const {
  const CellTransform newCenter(0, boardSize);
  const auto outs = EnumerateChilds<bool>(element, [&](CellTransform k) {
    for (auto v : {OutOfScope(k.X, newCenter.X), OutOfScope(k.Y, newCenter.Y), OutOfScope(k.GetZ(), newCenter.GetZ())})
      if (v && *v) return true;
    return false;
  });
  for (bool o : outs)
    if (o) return true;
  return false;
}

int GameProgressInfo::Stars(bool completed, int points, const GoldStarsDetail& thresholds) {
  if (!completed) return 0;
  return 1 + (points > thresholds.TwoStarsPoints ? 1 : 0) + (points > thresholds.ThreeStarsPoints ? 1 : 0);
}
