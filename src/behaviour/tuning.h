#pragma once
// Numbers more than one file of the behaviour reads, named once.

namespace pawlane {

inline constexpr double kFrameSeconds = 1.0 / 30;  // the world's fixed step
inline constexpr double kHomeZoneFraction = 0.24;  // of the screen width, at each end (Calm)
inline constexpr double kEdgeMargin = 8;           // points kept clear at both screen edges
inline constexpr int kMaxPerSpecies = 3;           // menu rows and random packs

}  // namespace pawlane
