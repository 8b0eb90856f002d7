#include "tray/menu_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

namespace pawlane {
namespace {

QAction* findShortcut(const QMenu& menu, const QKeySequence& keys) {
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            if (QAction* found = findShortcut(*sub, keys)) return found;
        } else if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == keys) {
            return action;
        }
    }
    return nullptr;
}

class KeyEquivalents final : public QObject {
public:
    explicit KeyEquivalents(QMenu& root) : QObject(&root), root_(root) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods =
            key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!(mods & Qt::ControlModifier)) return false;
        QAction* action = findShortcut(root_, QKeySequence(QKeyCombination(mods, Qt::Key(key->key()))));
        if (!action) return false;
        // The whole chain of open menus goes, as after a click on the item.
        for (int guard = 0; guard < 16; ++guard) {
            QWidget* popup = QApplication::activePopupWidget();
            if (!popup) break;
            popup->close();
        }
        // After this event: the command may rebuild (and so replace) this very menu.
        QMetaObject::invokeMethod(
            action, [action = QPointer<QAction>(action)] { if (action) action->trigger(); }, Qt::QueuedConnection);
        return true;
    }

private:
    QMenu& root_;
};

void install(QMenu& menu, QObject* filter) {
    menu.installEventFilter(filter);
    for (QAction* action : menu.actions())
        if (QMenu* sub = action->menu()) install(*sub, filter);
}

}  // namespace

void watchKeyEquivalents(QMenu& root) { install(root, new KeyEquivalents(root)); }

}  // namespace pawlane
