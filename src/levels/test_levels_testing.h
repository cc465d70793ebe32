// Tests' level files: a few levels written as the level file's XML, loaded as the "levels" text.
#pragma once
#include <string>
#include <vector>

#include "engine/context.h"
#include "levels/level_provider.h"

namespace test_levels {

struct LevelRecipe {
  int id = 1;
  bool infinite = false;
  std::vector<int> steps{0};  // ElementsToClean of each change step; the first adds one cell
  int two = 100, three = 200;
  int zone = 6;
};

inline std::string Xml(const std::vector<LevelRecipe>& levels) {
  std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Levels>\n";
  for (const LevelRecipe& l : levels) {
    x += "<LevelDescription LevelId=\"" + std::to_string(l.id) + "\" Name=\"L" + std::to_string(l.id) + "\" Type=\"" +
         (l.infinite ? "Infinite" : "Simple") + "\" GameZoneSize=\"" + std::to_string(l.zone) +
         "\" Core=\"Hexa1_v1\" Skin=\"Turq\" InitialDownTimeInterval=\"0\">\n<ChangeSteps>\n";
    for (size_t i = 0; i < l.steps.size(); ++i) {
      x += "<LevelChangeStep ElementsToClean=\"" + std::to_string(l.steps[i]) + "\"><ChangeApplied>false</ChangeApplied><Changes>";
      x += "<LevelElementChangeInfo Operation=\"Add\" X=\"" + std::to_string(i + 1) + "\" Y=\"0\" />";
      x += "</Changes></LevelChangeStep>\n";
    }
    x += "</ChangeSteps>\n<ElementPriceAtRadius><int>66</int><int>133</int><int>200</int><int>266</int><int>333</int>"
         "<int>400</int><int>466</int><int>533</int></ElementPriceAtRadius>\n<GoldStarsInfo><TwoStarsPoints>" +
         std::to_string(l.two) + "</TwoStarsPoints><ThreeStarsPoints>" + std::to_string(l.three) +
         "</ThreeStarsPoints></GoldStarsInfo>\n</LevelDescription>\n";
  }
  return x + "</Levels>\n";
}

// Installs the levels and makes `active` the active level.
inline void Install(const std::vector<LevelRecipe>& levels, int active) {
  engine::Ctx().resources.AddText("levels", Xml(levels));
  Assets::Scripts::Level::LevelProvider::LoadLevels();
  Assets::Scripts::Level::LevelProvider::SetActiveLevel(active);
}

}  // namespace test_levels
