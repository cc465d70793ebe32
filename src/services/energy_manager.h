// The energy store. Energy is off until it is switched on at the end of a run of level 3; until
// the full energy rules are in, it stays off and every level may start.
#pragma once

namespace Assets::Scripts::Energy {

class EnergyManager {
 public:
  static bool CanPlay() { return true; }
  static void ExtractEnergy() {}
  static void OnLevelPlayAttempt() {}
  static void LaunchEnergyCalculation() {}
};

}  // namespace Assets::Scripts::Energy
