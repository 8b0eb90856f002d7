#include "tray/dbus_tray_types.h"
#include "tray/sni_item.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>

#include "tray/dbus_menu_export.h"

namespace pawlane {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

const char* const kItemIntrospection = R"XML(  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <method name="ProvideXdgActivationToken"><arg name="token" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
)XML";

// The object at the item's path: properties and the clicks of a host.
class ItemObject final : public QDBusVirtualObject {
public:
    explicit ItemObject(SniItem& item) : item_(item) {}

    QString introspect(const QString&) const override { return QString::fromLatin1(kItemIntrospection) + QString::fromLatin1(kPropertiesIntrospection); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        return sendAnswer(item_.answer(message), connection);
    }

private:
    SniItem& item_;
};

QDBusMessage hostQuestion() {
    QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("Get"));
    call << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    return call;
}

}  // namespace

std::optional<bool> statusNotifierHostRegistered(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kWatcherService))
        return std::nullopt;
    const QDBusMessage reply = bus.call(hostQuestion(), QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return qvariant_cast<QDBusVariant>(reply.arguments().front()).variant().toBool();
}

DbusIconPixmap dbusIconPixmap(int width, int height, const std::uint8_t* rgba) {
    DbusIconPixmap out;
    out.width = width;
    out.height = height;
    out.argb.resize(qsizetype(width) * height * 4);
    char* o = out.argb.data();
    for (int i = 0; i < width * height; ++i, rgba += 4, o += 4) {
        // Premultiplied in, straight out: hosts read the colour as given.
        const int a = rgba[3];
        auto straight = [a](int c) { return char(a == 0 ? 0 : std::min(255, c * 255 / a)); };
        o[0] = char(a), o[1] = straight(rgba[0]), o[2] = straight(rgba[1]), o[3] = straight(rgba[2]);
    }
    return out;
}

SniItem::SniItem(Callbacks callbacks, QObject* parent)
    : QObject(parent), callbacks_(std::move(callbacks)), bus_(QDBusConnection::sessionBus()),
      menu_(std::make_unique<DbusMenuExport>()) {
    registerDbusTrayTypes();
}

SniItem::~SniItem() {
    if (!started_) return;
    bus_.unregisterObject(QString::fromLatin1(ITEM_PATH));
    bus_.unregisterObject(QString::fromLatin1(MENU_PATH));
    bus_.unregisterService(service_);
}

bool SniItem::start() {
    if (started_) return true;
    if (!bus_.isConnected()) return false;
    service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    itemObject_ = std::make_unique<ItemObject>(*this);
    if (!bus_.registerVirtualObject(QString::fromLatin1(ITEM_PATH), static_cast<ItemObject*>(itemObject_.get())) ||
        !bus_.registerVirtualObject(QString::fromLatin1(MENU_PATH), menu_.get()))
        return false;
    menu_->setConnection(bus_, QString::fromLatin1(MENU_PATH));
    // Without the well-known name hosts still find the item by its unique name.
    if (!bus_.registerService(service_)) service_ = bus_.baseService();
    started_ = true;

    watcher_ = new QDBusServiceWatcher(kWatcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                if (owner.isEmpty())
                    setHostPresent(false);
                else
                    watcherAppeared();
            });
    // Any sender: the watcher's unique name changes each time a tray restarts.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus_.connect(QString(), kWatcherPath, kWatcherService, QString::fromLatin1(signal), this,
                     SLOT(onHostsChanged()));
    // At launch the answer is waited for: the XEmbed fallback must not be
    // chosen while a host that shows this item is already there.
    if (bus_.interface() && bus_.interface()->isServiceRegistered(kWatcherService)) {
        QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherService,
                                                           QStringLiteral("RegisterStatusNotifierItem"));
        call << service_;
        bus_.call(call, QDBus::Block, 2000);
        setHostPresent(hostRegisteredNow());
    }
    return true;
}

void SniItem::watcherAppeared() {
    QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherService,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    ++pending_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        --pending_;
        askForHost();
    });
}

void SniItem::onHostsChanged() { askForHost(); }

bool SniItem::hostRegisteredNow() { return statusNotifierHostRegistered(bus_).value_or(false); }

void SniItem::askForHost() {
    ++pending_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(hostQuestion()), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        --pending_;
        QDBusPendingReply<QDBusVariant> reply = *w;
        const bool present = !reply.isError() && reply.value().variant().toBool();
        // Settled without a host: an XEmbed tray may take the icon now.
        if (present == hostPresent_ && settled() && callbacks_.hostsChanged) callbacks_.hostsChanged();
        setHostPresent(present);
    });
}

void SniItem::setHostPresent(bool present) {
    if (present == hostPresent_) return;
    hostPresent_ = present;
    if (callbacks_.hostsChanged) callbacks_.hostsChanged();
}

void SniItem::setIcon(const QList<DbusIconPixmap>& pixmaps) {
    pixmaps_ = pixmaps;
    if (!started_) return;
    bus_.send(QDBusMessage::createSignal(QString::fromLatin1(ITEM_PATH), kItemInterface, QStringLiteral("NewIcon")));
    bus_.send(QDBusMessage::createSignal(QString::fromLatin1(ITEM_PATH), kItemInterface, QStringLiteral("NewToolTip")));
}

void SniItem::setMenu(const Menu& menu) { menu_->setMenu(menu); }

QVariantMap SniItem::itemProperties() const {
    const QString empty;
    DbusToolTip tip;
    tip.title = QStringLiteral("Pawlane");
    return {{QStringLiteral("Category"), QStringLiteral("ApplicationStatus")},
            {QStringLiteral("Id"), QStringLiteral("pawlane")},
            {QStringLiteral("Title"), QStringLiteral("Pawlane")},
            {QStringLiteral("Status"), QStringLiteral("Active")},
            {QStringLiteral("WindowId"), 0},
            {QStringLiteral("IconThemePath"), empty},
            {QStringLiteral("Menu"), QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(MENU_PATH)))},
            {QStringLiteral("ItemIsMenu"), false},
            {QStringLiteral("IconName"), empty},
            {QStringLiteral("IconPixmap"), QVariant::fromValue(pixmaps_)},
            {QStringLiteral("OverlayIconName"), empty},
            {QStringLiteral("OverlayIconPixmap"), QVariant::fromValue(QList<DbusIconPixmap>())},
            {QStringLiteral("AttentionIconName"), empty},
            {QStringLiteral("AttentionIconPixmap"), QVariant::fromValue(QList<DbusIconPixmap>())},
            {QStringLiteral("AttentionMovieName"), empty},
            {QStringLiteral("ToolTip"), QVariant::fromValue(tip)}};
}

std::optional<DbusAnswer> SniItem::answer(const QDBusMessage& call) {
    if (isPropertiesCall(call)) return answerProperties(call, itemProperties());
    static constexpr DbusMethod<SniItem> kMethods[] = {
        {"ContextMenu", "ii", &SniItem::onActivate},
        {"Activate", "ii", &SniItem::onActivate},
        {"SecondaryActivate", "ii", &SniItem::onIgnored},
        {"Scroll", "is", &SniItem::onIgnored},
        {"ProvideXdgActivationToken", "s", &SniItem::onIgnored},
    };
    return answerCall(*this, call, kItemInterface, std::span(kMethods));
}

DbusAnswer SniItem::onActivate(const QDBusMessage& call) {
    const QPoint at(call.arguments()[0].toInt(), call.arguments()[1].toInt());
    return {call.createReply(), [this, at] {
                if (callbacks_.activate) callbacks_.activate(at);
            }};
}

DbusAnswer SniItem::onIgnored(const QDBusMessage& call) { return {call.createReply(), {}}; }

}  // namespace pawlane
