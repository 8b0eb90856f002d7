#pragma once
// Whether the desktop has a status area that will show our icon.
namespace pawlane {

// An XEmbed tray (the _NET_SYSTEM_TRAY selection) or a StatusNotifier watcher
// with a host behind it on the session bus.
bool trayHostPresent();

}  // namespace pawlane
