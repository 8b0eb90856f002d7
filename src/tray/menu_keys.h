#pragma once
// The key equivalents of a popup menu (Ctrl+H, Ctrl+Q) while it is open: a
// popup takes the keyboard, and Qt's shortcuts do not look inside it.
class QMenu;

namespace pawlane {

// Watches `root` and every submenu it holds now: Ctrl plus a key closes the
// menus and triggers the enabled action of the tree whose shortcut that is.
void watchKeyEquivalents(QMenu& root);

}  // namespace pawlane
