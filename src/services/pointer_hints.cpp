#include "services/pointer_hints.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace pawlane {

StripPointer systemStripPointer() {
    const QStyleHints* hints = QGuiApplication::styleHints();
    return StripPointer(uint32_t(hints->mouseDoubleClickInterval()), hints->startDragDistance());
}

}  // namespace pawlane
