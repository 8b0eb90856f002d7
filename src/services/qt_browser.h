#pragma once
// The user's default browser through the desktop's URL handler.
#include "platform/browser.h"

namespace pawlane {

Browser& systemBrowser();

}  // namespace pawlane
