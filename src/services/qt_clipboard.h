#pragma once
// The clipboard through QGuiApplication's.
#include "platform/clipboard.h"

namespace pawlane {

Clipboard& systemClipboard();

}  // namespace pawlane
