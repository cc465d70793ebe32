// The balance report's page: charts are SVG drawn here, so the page needs nothing but a browser.
#include "report.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "levels/star_thresholds.h"
#include "presentation/picture_names.h"

namespace sim {

namespace {


using Assets::Scripts::Level::LevelDescription;
using Assets::Scripts::Level::LevelType;

// Apart for every common colour vision: orange, blue, bluish green.
const std::map<std::string, std::string> SkillColour{{"novice", "#E69F00"}, {"casual", "#0072B2"}, {"expert", "#009E73"}};
// Shared by the threshold lines of the score panels; their star labels use a darker shade of their
// own.
const char* Gold = "#B8860B";

// Works byte by byte, so an ampersand is replaced once and the bytes of multi-byte characters such
// as ★ pass through as they are. The single quote is left alone, so escaped text belongs in
// element bodies or in attributes written with double quotes.
std::string Escape(const std::string& s) {
  std::string out;
  for (const char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Rounds to one decimal and drops a trailing ".0": 12.34 gives "12.3" and 12.0 gives "12".
// Coordinates, percentages and axis labels all go through here, which keeps the SVG text short.
std::string Num(double v) {
  std::ostringstream o;
  o.precision(1);
  o << std::fixed << v;
  std::string s = o.str();
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

bool Endless(const LevelDescription& l) { return l.Type == LevelType::Infinite; }

std::string LevelLabel(const LevelDescription& l) { return std::to_string(l.LevelId) + (Endless(l) ? "∞" : ""); }

// The skin's numeric value is the index into the table of names, so the two must stay in the same
// order and every skin used here needs an entry.
std::string Chapter(const LevelDescription& l) {
  return std::string(PictureNames::Skins[static_cast<size_t>(l.Skin)]);
}

// The share of games that count as a success: won, or for an endless level not lost before the cap.
double SuccessRate(const LevelDescription& l, const std::vector<GameResult>& games) {
  // No games gives 0 rather than a division by zero. Otherwise the result is a fraction, so 3
  // successes in 4 games give 0.75 and callers multiply by 100 for a percentage.
  if (games.empty()) return 0;
  int ok = 0;
  for (const GameResult& g : games) ok += Endless(l) ? !g.lost : g.won;
  return static_cast<double>(ok) / static_cast<double>(games.size());
}

// The scores the thresholds are set from: wins, or every game of an endless level.
std::vector<int> RatedScores(const LevelDescription& l, const std::vector<GameResult>& games) {
  std::vector<int> v;
  for (const GameResult& g : games)
    if (g.won || Endless(l)) v.push_back(g.score);
  return v;
}

// Counts wins by stars; the index is the number of stars, and slot 0 stays 0 because lost games
// are skipped. Both comparisons are strict: with thresholds of 1000 and 2000, a win at 1000 has
// one star, at 1001 two, and at 2001 three.
std::array<int, 4> StarsOf(const std::vector<GameResult>& games, const GoldStarsDetail& t) {
  std::array<int, 4> stars{};
  for (const GameResult& g : games)
    if (g.won) stars[static_cast<size_t>(1 + (g.score > t.TwoStarsPoints) + (g.score > t.ThreeStarsPoints))] += 1;
  return stars;
}

// Builds one SVG picture as text: the constructor opens the root element, each drawing call
// appends one shape, and Done closes it. Later shapes paint over earlier ones, so backgrounds must
// be drawn first. y grows downwards, which is why the charts subtract from 1 to turn a share into
// a height. Labels, titles and text are escaped here, but colours, anchors and the extra
// attributes go in raw and must already be valid markup.
class Svg {
 public:
  Svg(int w, int h, const std::string& label) : w_(w), h_(h) {
    o_ << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h << "\" viewBox=\"0 0 " << w
       << " " << h << "\" role=\"img\" aria-label=\"" << Escape(label)
       << "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"11\">\n";
  }
  void Rect(double x, double y, double w, double h, const std::string& fill, const std::string& extra = "",
            const std::string& title = "") {
    // A negative width or height is raised to 0, since SVG does not allow one. Bars narrowed by a
    // fixed gap can reach that on a page with very many levels.
    o_ << "<rect x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" width=\"" << Num(std::max(0.0, w)) << "\" height=\""
       << Num(std::max(0.0, h)) << "\" fill=\"" << fill << "\" " << extra;
    // A title becomes a child element, which browsers show as a tooltip on hover; without one the
    // element closes itself.
    if (title.empty())
      o_ << "/>\n";
    else
      o_ << "><title>" << Escape(title) << "</title></rect>\n";
  }
  void Line(double x1, double y1, double x2, double y2, const std::string& stroke, double width = 1,
            const std::string& extra = "") {
    o_ << "<line x1=\"" << Num(x1) << "\" y1=\"" << Num(y1) << "\" x2=\"" << Num(x2) << "\" y2=\"" << Num(y2)
       << "\" stroke=\"" << stroke << "\" stroke-width=\"" << Num(width) << "\" " << extra << "/>\n";
  }
  void Circle(double x, double y, double r, const std::string& colour, bool filled) {
    o_ << "<circle cx=\"" << Num(x) << "\" cy=\"" << Num(y) << "\" r=\"" << Num(r) << "\" fill=\""
       << (filled ? colour : "none") << "\" stroke=\"" << colour << "\" stroke-width=\"1\" fill-opacity=\"0.6\"/>\n";
  }
  void Text(double x, double y, const std::string& text, const std::string& anchor = "middle",
            const std::string& extra = "") {
    o_ << "<text x=\"" << Num(x) << "\" y=\"" << Num(y) << "\" text-anchor=\"" << anchor << "\" " << extra << ">"
       << Escape(text) << "</text>\n";
  }
  // Appends the closing tag on every call, so call it once, after the last shape.
  std::string Done() {
    o_ << "</svg>\n";
    return o_.str();
  }
  int w() const { return w_; }
  int h() const { return h_; }

 private:
  int w_, h_;
  std::ostringstream o_;
};

// Shaded bands behind each chapter's levels, named at the top.
void ChapterBands(Svg& svg, const std::vector<LevelRuns>& runs, double left, double step, double top, double height) {
  size_t i = 0;
  int band = 0;
  while (i < runs.size()) {
    // j moves past the last level of the band. Level i always matches itself, so j ends above i
    // and the outer loop advances.
    size_t j = i;
    // Chapters by skin; the endless levels together, whatever their skins.
    auto same = [&](const LevelDescription& a, const LevelDescription& b) {
      return Endless(a) == Endless(b) && (Endless(a) || a.Skin == b.Skin);
    };
    while (j < runs.size() && same(runs[j].level, runs[i].level)) ++j;
    // The band covers levels i to j - 1. With left 46, step 20, i 3 and j 7 it starts at 106 and
    // is 80 wide, and its name is centred at 46 + 20 * 5 = 146.
    svg.Rect(left + step * static_cast<double>(i), top, step * static_cast<double>(j - i), height,
             band % 2 ? "#f4f4f4" : "#e9eef4");
    svg.Text(left + step * (static_cast<double>(i + j) / 2.0), top - 6,
             Endless(runs[i].level) ? "endless" : Chapter(runs[i].level), "middle", "fill=\"#555\"");
    ++band;
    i = j;
  }
}

// Each entry takes 70 units, so three skills need 210 and fit in the 230 that the callers leave at
// the right edge. A further skill needs more room there.
void Legend(Svg& svg, double x, double y) {
  for (const std::string& skill : Skills()) {
    svg.Rect(x, y - 9, 10, 10, SkillColour.at(skill));
    svg.Text(x + 14, y, skill, "start");
    x += 70;
  }
}

std::string WinRateChart(const std::vector<LevelRuns>& runs) {
  const double left = 46, right = 12, top = 44, bottom = 40, plotH = 240;
  Svg svg(1120, static_cast<int>(top + plotH + bottom), "Win rate per level and skill");
  // Each level gets an equal slot of the plot's width: 1062 units, so 106.2 each for ten levels.
  // The lower bound of 1 avoids dividing by zero when there are no runs.
  const double step = (svg.w() - left - right) / static_cast<double>(std::max<size_t>(1, runs.size()));
  // Drawn before the grid and the bars, as it would otherwise cover them.
  ChapterBands(svg, runs, left, step, top, plotH);
  for (int p = 0; p <= 100; p += 25) {
    const double y = top + plotH * (1 - p / 100.0);
    svg.Line(left, y, svg.w() - right, y, "#ccc", 1, p == 0 ? "" : "stroke-dasharray=\"2,3\"");
    svg.Text(left - 6, y + 4, std::to_string(p) + "%", "end");
  }
  // The bars share the middle 80% of a slot, leaving 10% free on each side. With ten levels and
  // three skills a bar is 106.2 * 0.8 / 3, about 28.3 wide.
  const double bar = step * 0.8 / static_cast<double>(Skills().size());
  for (size_t i = 0; i < runs.size(); ++i) {
    const double x0 = left + step * static_cast<double>(i) + step * 0.1;
    for (size_t k = 0; k < Skills().size(); ++k) {
      const std::string& skill = Skills()[k];
      const auto it = runs[i].bySkill.find(skill);
      // A skill with no entry leaves its place empty, and the others keep their positions, so a
      // skill sits at the same spot in every level.
      if (it == runs[i].bySkill.end()) continue;
      const double rate = SuccessRate(runs[i].level, it->second);
      // The bar hangs from its top edge down to the axis: a rate of 0.75 starts at 44 + 240 * 0.25
      // = 104 and is 180 high. Taking 1 off the width leaves a gap between neighbours.
      svg.Rect(x0 + bar * static_cast<double>(k), top + plotH * (1 - rate), bar - 1, plotH * rate, SkillColour.at(skill),
               "", "level " + LevelLabel(runs[i].level) + ", " + skill + ": " + Num(rate * 100) + "%");
    }
    svg.Text(left + step * (static_cast<double>(i) + 0.5), top + plotH + 14, LevelLabel(runs[i].level));
  }
  svg.Text(left + (svg.w() - left - right) / 2, top + plotH + 32, "level (∞: endless, where a success is a game not lost by the landing cap)");
  Legend(svg, svg.w() - 230, 16);
  return svg.Done();
}

// One small panel per level: each game a dot, a row per skill, filled for a win; the shipped
// thresholds as gold lines (dashed: two stars, solid: three).
std::string ScoreCharts(const std::vector<LevelRuns>& runs) {
  std::string out;
  for (const LevelRuns& run : runs) {
    const double left = 50, right = 24, top = 36, rowH = 22, bottom = 26;
    const double plotH = rowH * static_cast<double>(Skills().size());
    Svg svg(270, static_cast<int>(top + plotH + bottom), "Scores of level " + LevelLabel(run.level));
    // The scale must hold both thresholds and every score of every skill, so that no dot or gold
    // line falls beyond the right edge. Each panel therefore has its own scale, and positions
    // can't be compared between levels.
    int maxScore = std::max(run.level.GoldStarsInfo.ThreeStarsPoints, run.level.GoldStarsInfo.TwoStarsPoints);
    for (const auto& [skill, games] : run.bySkill)
      for (const GameResult& g : games) maxScore = std::max(maxScore, g.score);
    // Adds 5% of headroom. The floor of 1 keeps X from dividing by zero when all scores and
    // thresholds are 0.
    const double scaleMax = std::max(1.0, maxScore * 1.05);
    const double plotW = svg.w() - left - right;
    auto X = [&](double score) { return left + plotW * score / scaleMax; };
    svg.Text(4, 14, "Level " + LevelLabel(run.level) + " " + run.level.Name.value_or(""), "start",
             "font-weight=\"bold\"");
    svg.Rect(left, top, plotW, plotH, "#fafafa", "stroke=\"#ddd\"");
    for (size_t k = 0; k < Skills().size(); ++k) {
      const std::string& skill = Skills()[k];
      const double y = top + rowH * (static_cast<double>(k) + 0.5);
      svg.Text(left - 4, y + 4, skill, "end", "fill=\"" + SkillColour.at(skill) + "\"");
      const auto it = run.bySkill.find(skill);
      if (it == run.bySkill.end()) continue;
      // A fixed spread within the row so that equal scores stay visible.
      int n = 0;
      for (const GameResult& g : it->second) {
        // Steps of 7 modulo 11 visit all eleven offsets before repeating: the first three games
        // get -6.5, 2.6 and -2.6. The largest offset plus the dot's radius is 9.1, below half the
        // row height of 11, so dots stay in their row. Nothing is random, so the same games draw
        // the same picture.
        const double jitter = ((n++ * 7) % 11 - 5) * 1.3;
        svg.Circle(X(g.score), y + jitter, 2.6, SkillColour.at(skill), g.won || (Endless(run.level) && !g.lost));
      }
    }
    const GoldStarsDetail& t = run.level.GoldStarsInfo;
    // Drawn after the dots so that the thresholds stay visible over crowded rows.
    svg.Line(X(t.TwoStarsPoints), top - 4, X(t.TwoStarsPoints), top + plotH, Gold, 1.5, "stroke-dasharray=\"4,2\"");
    svg.Line(X(t.ThreeStarsPoints), top - 4, X(t.ThreeStarsPoints), top + plotH, Gold, 1.5);
    svg.Text(X(t.TwoStarsPoints) - 2, top - 6, "★★", "end", "fill=\"#8a6508\"");
    svg.Text(X(t.ThreeStarsPoints) + 2, top - 6, "★★★", "start", "fill=\"#8a6508\"");
    // Five ticks divide the scale into quarters. Values from 1000 are shortened, so 2500 reads
    // "2.5k", and the first and last labels are anchored inwards to stay clear of the panel's
    // edges.
    for (int k = 0; k <= 4; ++k) {
      const double v = scaleMax * k / 4.0;
      svg.Line(X(v), top + plotH, X(v), top + plotH + 3, "#888");
      svg.Text(X(v), top + plotH + 14, v >= 1000 ? Num(v / 1000.0) + "k" : Num(v),
               k == 0 ? "start" : (k == 4 ? "end" : "middle"));
    }
    out += "<figure class=\"panel\">" + svg.Done() + "</figure>\n";
  }
  return out;
}

// The casual bot's wins by stars, with the aims marked: three stars in one win in ten, two or more
// in half.
std::string CasualStarsChart(const std::vector<LevelRuns>& runs) {
  const double left = 46, right = 12, top = 24, bottom = 30, plotH = 200;
  Svg svg(1120, static_cast<int>(top + plotH + bottom), "Stars of the casual bot's wins per level");
  const double step = (svg.w() - left - right) / static_cast<double>(std::max<size_t>(1, runs.size()));
  // Indexed by the number of stars, so the first entry is only a placeholder that keeps the others
  // in step with StarsOf.
  const std::array<std::string, 4> colours{"", "#d9d9d9", "#f0c24a", "#a0700a"};
  for (size_t i = 0; i < runs.size(); ++i) {
    const auto it = runs[i].bySkill.find("casual");
    if (it == runs[i].bySkill.end() || Endless(runs[i].level)) continue;
    const std::array<int, 4> stars = StarsOf(it->second, runs[i].level.GoldStarsInfo);
    const int wins = stars[1] + stars[2] + stars[3];
    // A level without a casual win has no shares to show, and dividing by its wins would fail; it
    // gets neither a bar nor a label.
    if (wins == 0) continue;
    double y = top + plotH;
    // Stacks from the axis upwards with three stars lowest, so the edges can be read against the
    // aims. With 1, 4 and 5 wins at three, two and one stars, the first part ends at y 204, on the
    // 10% line, and the second at 124, on the 50% line.
    for (const int s : {3, 2, 1}) {
      // The multiplication comes first and is in floating point; dividing the two integers first
      // would cut every share below one to 0.
      const double h = plotH * stars[static_cast<size_t>(s)] / wins;
      y -= h;
      svg.Rect(left + step * static_cast<double>(i) + step * 0.15, y, step * 0.7, h, colours[static_cast<size_t>(s)],
               "", "level " + LevelLabel(runs[i].level) + ": " + std::to_string(stars[static_cast<size_t>(s)]) + " of " +
                       std::to_string(wins) + " wins with " + std::to_string(s) + " stars");
    }
    svg.Text(left + step * (static_cast<double>(i) + 0.5), top + plotH + 14, LevelLabel(runs[i].level));
  }
  for (const int p : {0, 10, 50, 100}) {
    const double y = top + plotH * (1 - p / 100.0);
    svg.Line(left, y, svg.w() - right, y, p == 10 || p == 50 ? "#c0392b" : "#999", 1,
             p == 10 || p == 50 ? "stroke-dasharray=\"5,3\"" : "");
    svg.Text(left - 6, y + 4, std::to_string(p) + "%", "end");
  }
  double x = svg.w() - 330;
  for (const int s : {3, 2, 1}) {
    svg.Rect(x, 7, 10, 10, colours[static_cast<size_t>(s)], "stroke=\"#999\"");
    svg.Text(x + 14, 16, std::to_string(s) + (s == 1 ? " star" : " stars"), "start");
    x += 70;
  }
  svg.Text(x, 16, "aim (red)", "start", "fill=\"#c0392b\"");
  return svg.Done();
}

// Landings per game: for each skill a box from the lower to the upper quartile, the median in it,
// whiskers to the least and the most.
std::string LandingsChart(const std::vector<LevelRuns>& runs, int maxLandings) {
  const double left = 46, right = 12, top = 44, bottom = 40, plotH = 220;
  Svg svg(1120, static_cast<int>(top + plotH + bottom), "Landings per game, per level and skill");
  const double step = (svg.w() - left - right) / static_cast<double>(std::max<size_t>(1, runs.size()));
  // Starts at 1 so that the scale is never zero, even with no games.
  int most = 1;
  for (const LevelRuns& r : runs)
    for (const auto& [skill, games] : r.bySkill)
      for (const GameResult& g : games) most = std::max(most, g.landings);
  // A square-root scale, so that short levels stay readable beside endless ones at the cap.
  const double scaleMax = std::max(most, std::min(most, maxLandings));
  // With a scale of 400, a game of 100 landings sits at half the height, since the root of 0.25 is
  // 0.5.
  auto Y = [&](double v) { return top + plotH * (1 - std::sqrt(std::max(0.0, v) / scaleMax)); };
  ChapterBands(svg, runs, left, step, top, plotH);
  for (const double v : {0.0, 10.0, 25.0, 50.0, 100.0, 200.0, 400.0, 800.0, 1600.0}) {
    // The values ascend, so the first one above the scale ends the grid.
    if (v > scaleMax) break;
    svg.Line(left, Y(v), svg.w() - right, Y(v), "#ccc", 1, v == 0 ? "" : "stroke-dasharray=\"2,3\"");
    svg.Text(left - 6, Y(v) + 4, Num(v), "end");
  }
  const double box = step * 0.8 / static_cast<double>(Skills().size());
  for (size_t i = 0; i < runs.size(); ++i) {
    const double x0 = left + step * static_cast<double>(i) + step * 0.1;
    for (size_t k = 0; k < Skills().size(); ++k) {
      const auto it = runs[i].bySkill.find(Skills()[k]);
      // Percentile gives 0 for an empty list, which would draw a box at zero landings for a skill
      // that has no games.
      if (it == runs[i].bySkill.end() || it->second.empty()) continue;
      std::vector<int> v;
      for (const GameResult& g : it->second) v.push_back(g.landings);
      const std::string& colour = SkillColour.at(Skills()[k]);
      const double cx = x0 + box * (static_cast<double>(k) + 0.5);
      svg.Line(cx, Y(Percentile(v, 0)), cx, Y(Percentile(v, 1)), colour);
      // Percentiles are taken in landings and only then mapped to the page, where the upper
      // quartile has the smaller y. The rectangle therefore starts at q3, and its height is at
      // least 1 so that equal quartiles still show.
      const double q1 = Y(Percentile(v, 0.25)), q3 = Y(Percentile(v, 0.75));
      svg.Rect(cx - box * 0.4, q3, box * 0.8, std::max(1.0, q1 - q3), colour,
               "fill-opacity=\"0.55\" stroke=\"" + colour + "\"",
               "level " + LevelLabel(runs[i].level) + ", " + Skills()[k] + ": median " + Num(Percentile(v, 0.5)) +
                   " landings");
      svg.Line(cx - box * 0.4, Y(Percentile(v, 0.5)), cx + box * 0.4, Y(Percentile(v, 0.5)), "#222", 1.5);
    }
    svg.Text(left + step * (static_cast<double>(i) + 0.5), top + plotH + 14, LevelLabel(runs[i].level));
  }
  svg.Text(left + (svg.w() - left - right) / 2, top + plotH + 32,
           "landings per game (square-root scale; endless games stop at the cap of " + std::to_string(maxLandings) + ")");
  Legend(svg, svg.w() - 230, 16);
  return svg.Done();
}

}  // namespace

// This order sets the bars in a slot, the rows of a score panel, the legend and the table columns.
// Each name needs an entry in SkillColour, whose lookup throws otherwise, and "casual" is also
// looked up by name for the stars chart and the suggestions.
const std::vector<std::string>& Skills() {
  static const std::vector<std::string> skills{"novice", "casual", "expert"};
  return skills;
}

// Sorts its own copy and interpolates between the two nearest ranks; p must lie between 0 and 1.
// For 10, 20, 40, 80 and p 0.25 the rank is 0.75, giving 10 + 0.75 * 10 = 17.5.
double Percentile(std::vector<int> v, double p) {
  // Must come before the rank, as the unsigned size minus 1 would wrap around for an empty list.
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double rank = p * static_cast<double>(v.size() - 1);
  const size_t lo = static_cast<size_t>(rank);
  // At p = 1 the rank is already the last element, so the upper neighbour is held inside the list.
  const size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (rank - static_cast<double>(lo)) * (v[hi] - v[lo]);
}

// Each game is an array of nine values without names. Their order is the format: FromJson reads by
// position, so a change here needs the same change there and in its size check.
nlohmann::json ToJson(const std::vector<GameResult>& games) {
  nlohmann::json a = nlohmann::json::array();
  for (const GameResult& g : games)
    a.push_back({g.won, g.lost, g.capped, g.landings, g.circles, g.lumps, g.bombs, g.score, g.stars});
  return a;
}

std::vector<GameResult> FromJson(const nlohmann::json& games) {
  std::vector<GameResult> v;
  if (!games.is_array()) return v;
  for (const auto& g : games) {
    // Rows of another shape are skipped, so the result may be shorter than the input. A row of
    // nine with a value of the wrong kind, such as text for a score, makes get throw instead.
    if (!g.is_array() || g.size() != 9) continue;
    v.push_back({g[0].get<bool>(), g[1].get<bool>(), g[2].get<bool>(), g[3].get<int>(), g[4].get<int>(),
                 g[5].get<int>(), g[6].get<int>(), g[7].get<int>(), g[8].get<int>()});
  }
  return v;
}

// Each child works on a copy of the parent's memory, so whatever work changes is lost and only its
// returned text comes back, through a pipe. Take runs in the parent and may keep state.
bool ForEachInChildren(size_t n, int jobs, const std::function<std::string(size_t)>& work,
                       const std::function<bool(size_t, const std::string&)>& take) {
  struct Child {
    pid_t pid = -1;
    int fd = -1;
    std::string text;
  };
  std::vector<Child> children(n);
  bool ok = true;
  size_t next = 0, done = 0;
  std::vector<size_t> running;
  auto start = [&](size_t i) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    // Output still buffered at the fork would be copied into the child and could be printed twice
    // if work writes to the stream.
    std::cout.flush();
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      close(pipeFds[0]);
      const std::string text = work(i);
      size_t sent = 0;
      // A write to a pipe may accept only part of the text, so it goes on from where the last one
      // stopped. A failed write ends the child with status 1, which finish reports as a failure.
      while (sent < text.size()) {
        const ssize_t w = write(pipeFds[1], text.data() + sent, text.size() - sent);
        if (w <= 0) _exit(1);
        sent += static_cast<size_t>(w);
      }
      // Leaves without running the exit handlers and static destructors inherited from the parent.
      _exit(0);
    }
    // The parent must drop its writing end, or its read would never see the end of the text. Doing
    // so before the next fork also keeps later children from inheriting it.
    close(pipeFds[1]);
    children[i].pid = pid;
    children[i].fd = pipeFds[0];
    return true;
  };
  // Reads a child's whole answer and reaps it. Children are read in order of i; one that is done
  // early waits in its write until then, which is short, as the answers are small.
  auto finish = [&](size_t i) {
    Child& c = children[i];
    char buffer[65536];
    for (;;) {
      const ssize_t r = read(c.fd, buffer, sizeof buffer);
      if (r <= 0) break;
      c.text.append(buffer, static_cast<size_t>(r));
    }
    close(c.fd);
    int status = 0;
    // Waiting comes after reading: a child with more text than the pipe holds stays blocked in its
    // write until the parent reads, so waiting first could hang both.
    waitpid(c.pid, &status, 0);
    // Take is called only for a child that exited normally with status 0, so it never gets the
    // partial text of a failed one.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && take(i, c.text);
  };
  while (done < n) {
    // next - done is the number of children started but not yet finished, and a job count below 1
    // acts as 1. With n 5 and jobs 2, children 0 and 1 start, 0 is finished, 2 starts, 1 is
    // finished, and so on.
    while (next < n && next - done < static_cast<size_t>(std::max(1, jobs))) {
      if (!start(next)) return false;
      ++next;
    }
    // finish stands first so that it runs even after an earlier failure; the other way round,
    // later children would be neither read nor reaped. One failure thus makes the result false but
    // doesn't stop the remaining work.
    ok = finish(done) && ok;
    ++done;
  }
  return ok;
}

bool WriteReport(const std::string& dir, const std::vector<LevelRuns>& runs, int games, int maxLandings,
                 std::string& error) {
  std::error_code ec;
  // A folder that already exists is no error, so a report can be written over an earlier one.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = "cannot make the report folder " + dir + ": " + ec.message();
    return false;
  }
  nlohmann::ordered_json suggestions = nlohmann::ordered_json::array();
  std::ostringstream table;
  // The header cells and the row cells below must keep the same order, and both loop over Skills
  // for the win rates.
  table << "<table><tr><th>level</th><th>name</th><th>chapter</th><th>fall (s)</th>";
  for (const std::string& s : Skills()) table << "<th>" << s << "<br>win %</th>";
  table << "<th>casual median</th><th>shipped ★★ / ★★★</th><th>casual wins<br>1 / 2 / 3 ★</th>"
           "<th>suggested ★★ / ★★★</th></tr>\n";
  for (const LevelRuns& run : runs) {
    const LevelDescription& l = run.level;
    // A level not played by the casual bot gives an empty list, which leaves its star counts and
    // median at 0.
    const auto casual = run.bySkill.count("casual") ? run.bySkill.at("casual") : std::vector<GameResult>{};
    const GoldStarsDetail suggested = Assets::Scripts::Level::SuggestedThresholds(RatedScores(l, casual));
    const std::array<int, 4> stars = StarsOf(casual, l.GoldStarsInfo);
    // Takes every casual game, lost ones included, so this median differs from the scores behind
    // the suggestion, which for a level with an end are wins only.
    std::vector<int> casualScores;
    for (const GameResult& g : casual) casualScores.push_back(g.score);
    table << "<tr><td>" << LevelLabel(l) << "</td><td>" << Escape(l.Name.value_or("")) << "</td><td>"
          << (Endless(l) ? "endless" : Chapter(l)) << "</td><td>"
          << Num(l.InitialDownTimeInterval > 0 ? l.InitialDownTimeInterval : 0.6) << "</td>";
    // A dash marks a skill that was not played, to tell it from one that won 0%.
    for (const std::string& s : Skills())
      table << "<td>" << (run.bySkill.count(s) ? Num(SuccessRate(l, run.bySkill.at(s)) * 100) : "–") << "</td>";
    table << "<td>" << Num(Percentile(casualScores, 0.5)) << "</td><td>" << l.GoldStarsInfo.TwoStarsPoints << " / "
          << l.GoldStarsInfo.ThreeStarsPoints << "</td><td>"
          << (Endless(l) ? "–" : std::to_string(stars[1]) + " / " + std::to_string(stars[2]) + " / " + std::to_string(stars[3]))
          << "</td><td>" << suggested.TwoStarsPoints << " / " << suggested.ThreeStarsPoints << "</td></tr>\n";
    // The ordered kind of JSON keeps the keys as inserted, so the file reads in this order.
    nlohmann::ordered_json j;
    j["level"] = l.LevelId;
    j["two"] = suggested.TwoStarsPoints;
    j["three"] = suggested.ThreeStarsPoints;
    j["shipped_two"] = l.GoldStarsInfo.TwoStarsPoints;
    j["shipped_three"] = l.GoldStarsInfo.ThreeStarsPoints;
    j["casual_games"] = casual.size();
    // The number of scores the suggestion rests on; a low count beside casual_games means few wins
    // and a weak basis.
    j["casual_rated"] = RatedScores(l, casual).size();
    suggestions.push_back(j);
  }
  table << "</table>\n";

  std::ofstream html(std::filesystem::path(dir) / "index.html");
  // The style rules depend on the markup made elsewhere: the panel class comes from ScoreCharts,
  // and the second and third columns are left-aligned because they hold the name and the chapter.
  html << "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>corefall balance report</title>\n"
          "<style>body{font-family:'DejaVu Sans',sans-serif;margin:24px;color:#222;max-width:1160px}"
          "h2{margin-top:32px}figure{margin:0}.panels{display:flex;flex-wrap:wrap;gap:6px}"
          ".panel{border:1px solid #eee}table{border-collapse:collapse;font-size:13px}"
          "td,th{border:1px solid #ddd;padding:3px 7px;text-align:right}th{background:#f3f3f3}"
          "td:nth-child(2),td:nth-child(3){text-align:left}p.note{color:#555}</style></head><body>\n"
       << "<h1>corefall balance report</h1>\n<p class=\"note\">" << games
       << " games per level and skill, each stopped after " << maxLandings
       << " landings at most. The bot plays at three skills: novice, casual and expert (its reaction, tap rate, "
          "search, mistakes and late board turns). The thresholds drawn are those of the level file played.</p>\n"
       << "<h2>Win rate per level and skill</h2>\n" << WinRateChart(runs)
       << "<h2>Scores against the star thresholds</h2>\n<p class=\"note\">One dot per game, filled for a win; gold "
          "lines: the two-star threshold (dashed) and the three-star one (solid).</p>\n<div class=\"panels\">"
       << ScoreCharts(runs) << "</div>\n"
       << "<h2>Stars of the casual bot's wins</h2>\n" << CasualStarsChart(runs)
       << "<h2>Landings per game</h2>\n" << LandingsChart(runs, maxLandings)
       << "<h2>Levels</h2>\n<p class=\"note\">Suggested thresholds: two stars for about half the casual bot's wins, "
          "three for about one in ten (for an endless level, of all its games).</p>\n"
       << table.str() << "</body></html>\n";
  std::ofstream json(std::filesystem::path(dir) / "thresholds.json");
  json << suggestions.dump(2) << "\n";
  // Closing flushes what is still buffered, so the check below also catches a late write error
  // such as a full disk, besides a file that could not be opened.
  html.close();
  json.close();
  if (!html || !json) {
    error = "cannot write the report in " + dir;
    return false;
  }
  return true;
}

}  // namespace sim
