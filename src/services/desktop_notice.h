#pragma once
// One desktop notification through org.freedesktop.Notifications.
#include <functional>
#include <string>

namespace pawlane {

// Returns at once; `unseen` runs on the main thread when no notification
// server on the session bus took it.
void showDesktopNotice(const std::string& summary, const std::string& body, std::function<void()> unseen);

}  // namespace pawlane
