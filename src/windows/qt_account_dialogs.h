#pragma once
// The account menu's modal alerts on Qt Widgets.
#include "social/account_dialogs.h"

namespace pawlane {

AccountDialogs& systemAccountDialogs();

}  // namespace pawlane
