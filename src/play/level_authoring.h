// The level authoring mode's output: each toggled cell's level-file line goes to the log and to
// what the front end installs here (standard output and a file in the data folder), and the
// board's cells are labelled with their coordinates.
#pragma once
#include <functional>
#include <string>

class Board;
namespace engine {
class GameObject;
}

struct LevelAuthoringOutput {
  // The file the lines are appended to, told on screen; empty when there is none.
  std::string file;
  // One level-file line (no line feed): printed and appended to `file`.
  std::function<void(const std::string&)> line;
  // A note for the author (the layout, where the lines go): printed only.
  std::function<void(const std::string&)> note;
};

// This process's output (empty until the front end sets it; tests set their own).
LevelAuthoringOutput& AuthoringOutput();

// Labels every cell of the playing zone with its coordinate "X,Y" (the numbers a toggled cell's
// line carries), over the pieces; the labels are children of one object under the board.
engine::GameObject* AddCoordinateLabels(Board& board);
inline constexpr const char* CoordinateLabelsName = "LevelCoordinates";
