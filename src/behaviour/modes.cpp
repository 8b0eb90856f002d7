#include "behaviour/modes.h"

#include "settings/settings.h"

namespace pawlane {

const ModeParams& currentMode(const Settings& settings) { return modeAt(settings.modeIndex()).params; }

}  // namespace pawlane
