#include "tray/dbus_tray_types.h"
#include "tray/dbus_menu_export.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>

#include <functional>

namespace pawlane {
namespace {

constexpr int kDigitBits = 10;
constexpr int kDigits = 1 << kDigitBits;  // 1023 rows a level, index 0 never used
constexpr int kMaxDepth = 3;
constexpr int kCheckedBit = 1 << 30;

const char* const kIntrospection = R"XML(  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg type="i" name="parentId" direction="in"/>
      <arg type="i" name="recursionDepth" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="u" name="revision" direction="out"/>
      <arg type="(ia{sv}av)" name="layout" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="as" name="propertyNames" direction="in"/>
      <arg type="a(ia{sv})" name="properties" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="name" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Event">
      <arg type="i" name="id" direction="in"/>
      <arg type="s" name="eventId" direction="in"/>
      <arg type="v" name="data" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg type="a(isvu)" name="events" direction="in"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg type="i" name="id" direction="in"/>
      <arg type="b" name="needUpdate" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg type="ai" name="ids" direction="in"/>
      <arg type="ai" name="updatesNeeded" direction="out"/>
      <arg type="ai" name="idErrors" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg type="a(ia{sv})" name="updatedProps" direction="out"/>
      <arg type="a(ias)" name="removedProps" direction="out"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg type="u" name="revision" direction="out"/>
      <arg type="i" name="parent" direction="out"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg type="i" name="id" direction="out"/>
      <arg type="u" name="timestamp" direction="out"/>
    </signal>
  </interface>
)XML";

QVariantMap filtered(const QVariantMap& all, const QStringList& names) {
    if (names.isEmpty()) return all;
    QVariantMap out;
    for (const QString& name : names)
        if (all.contains(name)) out.insert(name, all.value(name));
    return out;
}

}  // namespace

QString dbusMenuLabel(const std::string& title) {
    QString text = QString::fromStdString(title);
    return text.replace(QLatin1Char('_'), QStringLiteral("__")).replace(QLatin1Char('\t'), QLatin1Char(' '));
}

std::optional<int> dbusMenuId(const std::vector<int>& path, bool checked) {
    if (path.empty() || int(path.size()) > kMaxDepth) return std::nullopt;
    int id = 0;
    for (std::size_t level = 0; level < path.size(); ++level) {
        if (path[level] < 0 || path[level] + 1 >= kDigits) return std::nullopt;
        id |= (path[level] + 1) << (kDigitBits * level);
    }
    return checked ? id | kCheckedBit : id;
}

DbusMenuExport::DbusMenuExport(QObject* parent) : QDBusVirtualObject(parent) { registerDbusTrayTypes(); }

void DbusMenuExport::setConnection(const QDBusConnection& bus, const QString& path) {
    bus_ = bus;
    path_ = path;
}

void DbusMenuExport::setMenu(const Menu& menu) {
    menu_ = menu;
    ++revision_;
    if (!bus_) return;
    QDBusMessage signal = QDBusMessage::createSignal(path_, QString::fromLatin1(INTERFACE),
                                                     QStringLiteral("LayoutUpdated"));
    signal << revision_ << 0;
    bus_->send(signal);
}

const MenuEntry* DbusMenuExport::find(int id, std::vector<int>* path) const {
    // The check bit is ignored: a host that read the row before its check
    // mark changed still means the same row.
    id &= ~kCheckedBit;
    if (id <= 0) return nullptr;
    const Menu* level = &menu_;
    const MenuEntry* entry = nullptr;
    for (int depth = 0; id != 0 && depth < kMaxDepth; ++depth) {
        const int index = (id & (kDigits - 1)) - 1;
        id >>= kDigitBits;
        if (!level || index < 0 || index >= int(level->size())) return nullptr;
        entry = &(*level)[std::size_t(index)];
        if (path) path->push_back(index);
        level = &entry->submenu;
    }
    return id == 0 ? entry : nullptr;
}

QVariantMap DbusMenuExport::properties(const MenuEntry& entry) const {
    QVariantMap p;
    if (entry.separator) {
        p.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return p;
    }
    p.insert(QStringLiteral("label"), dbusMenuLabel(entry.title));
    const bool hasSubmenu = !entry.submenu.empty();
    if (!entry.enabled || (!hasSubmenu && !entry.action)) p.insert(QStringLiteral("enabled"), false);
    if (entry.checked) {
        p.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
        p.insert(QStringLiteral("toggle-state"), 1);
    }
    if (hasSubmenu) p.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    if (entry.keyEquivalent)
        p.insert(QStringLiteral("shortcut"),
                 QVariant::fromValue(QList<QStringList>{{QStringLiteral("Control"), QString(QChar(entry.keyEquivalent))}}));
    return p;
}

DbusMenuLayoutItem DbusMenuExport::item(const MenuEntry& entry, std::vector<int>& path, int depth) const {
    DbusMenuLayoutItem out;
    out.id = dbusMenuId(path, entry.checked).value_or(0);
    out.properties = properties(entry);
    if (depth == 0) return out;
    for (std::size_t i = 0; i < entry.submenu.size(); ++i) {
        path.push_back(int(i));
        if (dbusMenuId(path, false)) out.children.append(item(entry.submenu[i], path, depth - 1));
        path.pop_back();
    }
    return out;
}

DbusMenuLayoutItem DbusMenuExport::layout(int id, int depth) const {
    if (id == 0) {
        DbusMenuLayoutItem root;
        root.properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        if (depth == 0) return root;
        std::vector<int> path;
        for (std::size_t i = 0; i < menu_.size(); ++i) {
            path.assign(1, int(i));
            if (dbusMenuId(path, false)) root.children.append(item(menu_[i], path, depth < 0 ? -1 : depth - 1));
        }
        return root;
    }
    std::vector<int> path;
    const MenuEntry* entry = find(id, &path);
    if (!entry) return {};
    return item(*entry, path, depth);
}

bool DbusMenuExport::activate(int id) {
    const MenuEntry* entry = find(id);
    if (!entry || entry->separator || !entry->enabled || !entry->action) return false;
    // The command rebuilds the menu, which replaces the entry it runs from.
    const std::function<void()> action = entry->action;
    action();
    return true;
}

QString DbusMenuExport::introspect(const QString&) const { return QString::fromLatin1(kIntrospection) + QString::fromLatin1(kPropertiesIntrospection); }

bool DbusMenuExport::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    return sendAnswer(answer(message), connection);
}

std::optional<DbusAnswer> DbusMenuExport::answer(const QDBusMessage& call) {
    if (isPropertiesCall(call))
        return answerProperties(call, {{QStringLiteral("Version"), uint(3)},
                                       {QStringLiteral("TextDirection"), QStringLiteral("ltr")},
                                       {QStringLiteral("Status"), QStringLiteral("normal")},
                                       {QStringLiteral("IconThemePath"), QStringList()}});
    static constexpr DbusMethod<DbusMenuExport> kMethods[] = {
        {"GetLayout", "iias", &DbusMenuExport::onGetLayout},
        {"GetGroupProperties", "aias", &DbusMenuExport::onGetGroupProperties},
        {"GetProperty", "is", &DbusMenuExport::onGetProperty},
        {"Event", "isvu", &DbusMenuExport::onEvent},
        {"EventGroup", "a(isvu)", &DbusMenuExport::onEventGroup},
        {"AboutToShow", "i", &DbusMenuExport::onAboutToShow},
        {"AboutToShowGroup", "ai", &DbusMenuExport::onAboutToShowGroup},
    };
    return answerCall(*this, call, QString::fromLatin1(INTERFACE), std::span(kMethods));
}

DbusAnswer DbusMenuExport::onGetLayout(const QDBusMessage& call) {
    const QVariantList args = call.arguments();
    DbusMenuLayoutItem tree = layout(args[0].toInt(), args[1].toInt());
    const QStringList names = args[2].toStringList();
    std::function<void(DbusMenuLayoutItem&)> keep = [&](DbusMenuLayoutItem& i) {
        i.properties = filtered(i.properties, names);
        for (auto& c : i.children) keep(c);
    };
    keep(tree);
    return {call.createReply({revision_, QVariant::fromValue(tree)}), {}};
}

DbusAnswer DbusMenuExport::onGetGroupProperties(const QDBusMessage& call) {
    const auto ids = qdbus_cast<QList<int>>(call.arguments()[0]);
    const QStringList names = call.arguments()[1].toStringList();
    QList<DbusMenuItemProperties> out;
    for (int id : ids) {
        if (id == 0) {
            out.append({0, filtered(layout(0, 0).properties, names)});
        } else if (const MenuEntry* entry = find(id)) {
            out.append({id, filtered(properties(*entry), names)});
        }
    }
    return {call.createReply({QVariant::fromValue(out)}), {}};
}

DbusAnswer DbusMenuExport::onGetProperty(const QDBusMessage& call) {
    const int id = call.arguments()[0].toInt();
    const MenuEntry* entry = find(id);
    if (id != 0 && !entry) return {call.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such row")), {}};
    const QVariantMap p = entry ? properties(*entry) : layout(0, 0).properties;
    return {call.createReply({QVariant::fromValue(QDBusVariant(p.value(call.arguments()[1].toString(), QString())))}),
            {}};
}

DbusAnswer DbusMenuExport::onEvent(const QDBusMessage& call) {
    const int id = call.arguments()[0].toInt();
    if (call.arguments()[1].toString() != QLatin1String("clicked")) return {call.createReply(), {}};
    return {call.createReply(), [this, id] { activate(id); }};
}

DbusAnswer DbusMenuExport::onEventGroup(const QDBusMessage& call) {
    const auto events = qdbus_cast<QList<DbusMenuEvent>>(call.arguments()[0]);
    QList<int> errors, clicked;
    for (const DbusMenuEvent& e : events) {
        if (e.id != 0 && !find(e.id)) errors.append(e.id);
        else if (e.eventId == QLatin1String("clicked")) clicked.append(e.id);
    }
    DbusAnswer out{call.createReply({QVariant::fromValue(errors)}), {}};
    // Only the first: the command rebuilds the menu, and the rows the
    // others named may mean something else after it.
    if (!clicked.isEmpty()) out.then = [this, id = clicked.front()] { activate(id); };
    return out;
}

DbusAnswer DbusMenuExport::onAboutToShow(const QDBusMessage& call) { return {call.createReply(QVariantList{false}), {}}; }

DbusAnswer DbusMenuExport::onAboutToShowGroup(const QDBusMessage& call) {
    QList<int> errors;
    for (int id : qdbus_cast<QList<int>>(call.arguments()[0]))
        if (id != 0 && !find(id)) errors.append(id);
    return {call.createReply({QVariant::fromValue(QList<int>()), QVariant::fromValue(errors)}), {}};
}

}  // namespace pawlane
