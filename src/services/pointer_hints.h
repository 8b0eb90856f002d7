#pragma once
// The desktop's double-click interval and drag distance for the strip's pointer.
#include "app/strip_pointer.h"

namespace pawlane {

// A strip pointer that counts clicks as the desktop's settings say.
StripPointer systemStripPointer();

}  // namespace pawlane
