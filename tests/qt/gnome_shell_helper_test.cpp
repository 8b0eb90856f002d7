// What the GNOME Shell helper sends, well-formed or not: only a boolean
// property, a list of rectangles and a pair of ints are believed; anything else, and the helper
// leaving, leave the strip and the pointer as they are without it.
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

#include "qt_app.h"
#include "services/gnome_shell_helper.h"

using namespace pawlane;

namespace {

const QString kInterface = QString::fromLatin1(kHelperInterface);

QDBusMessage signal(const QString& interface, const QString& name, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createSignal(QString::fromLatin1(kHelperPath), interface, name);
    m.setArguments(args);
    return m;
}

QDBusMessage changed(const QVariantList& args) {
    return signal(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"), args);
}

QDBusMessage pointer(const QVariantList& args) { return signal(kInterface, QStringLiteral("Pointer"), args); }

QDBusMessage reply(const QVariantList& args) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kHelperService),
                                                       QString::fromLatin1(kHelperPath), kInterface,
                                                       QStringLiteral("Get"));
    return call.createReply(args);
}

QDBusMessage error(const char* name) {
    return QDBusMessage::createError(QString::fromLatin1(name), QStringLiteral("test"));
}

QVariant wrapped(const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); }

// A helper on no bus at all, fed by hand.
struct Fixture {
    Fixture() : helper((testApp(), QDBusConnection(QStringLiteral("no bus")))) {
        QObject::connect(&helper, &GnomeShellHelper::fullScreenChanged, [this] { ++changes; });
    }
    GnomeShellHelper helper;
    int changes = 0;
};

}  // namespace

TEST(GnomeShellHelper, BelievesOnlyABooleanAnswerAndKnowsWhenNobodyIsThere) {
    struct Case {
        const char* what;
        QDBusMessage answer;
        bool present, fullScreen;
    } cases[] = {
        {"true", reply({wrapped(true)}), true, true},
        {"false", reply({wrapped(false)}), true, false},
        {"a string", reply({wrapped(QStringLiteral("true"))}), true, false},
        {"an int", reply({wrapped(1)}), true, false},
        {"not in a variant", reply({true}), true, false},
        {"no value", reply({}), true, false},
        {"two values", reply({wrapped(true), wrapped(true)}), true, false},
        {"no such property", error("org.freedesktop.DBus.Error.InvalidArgs"), true, false},
        {"no such name", error("org.freedesktop.DBus.Error.ServiceUnknown"), false, false},
        {"no answer in time", error("org.freedesktop.DBus.Error.NoReply"), false, false},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.helper.handlePropertyReply(reply({wrapped(true)}));  // covered before the answer
        f.helper.handlePropertyReply(c.answer);
        EXPECT_EQ(f.helper.present(), c.present) << c.what;
        EXPECT_EQ(f.helper.fullScreen(), c.fullScreen) << c.what;
        EXPECT_EQ(f.changes, c.fullScreen ? 1 : 2) << c.what;
    }
}

TEST(GnomeShellHelper, IgnoresChangeSignalsThatDoNotFit) {
    const QVariantMap on{{QStringLiteral("PrimaryFullScreen"), true}};
    struct Case {
        const char* what;
        QVariantList args;
        bool fullScreen;
    } cases[] = {
        {"a change", {kInterface, on, QStringList{}}, true},
        {"another interface", {QStringLiteral("org.example.Other"), on, QStringList{}}, false},
        {"a string value", {kInterface, QVariantMap{{QStringLiteral("PrimaryFullScreen"), QStringLiteral("true")}},
                            QStringList{}}, false},
        {"another property", {kInterface, QVariantMap{{QStringLiteral("Other"), true}}, QStringList{}}, false},
        {"a list for the map", {kInterface, QStringList{QStringLiteral("PrimaryFullScreen")}, QStringList{}}, false},
        {"an int for the interface", {7, on, QStringList{}}, false},
        {"no invalidated list", {kInterface, on}, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.helper.handlePropertyReply(reply({wrapped(false)}));
        f.helper.handlePropertiesChanged(changed(c.args));
        EXPECT_EQ(f.helper.fullScreen(), c.fullScreen) << c.what;
        EXPECT_EQ(f.changes, c.fullScreen ? 1 : 0) << c.what;
    }
}

TEST(GnomeShellHelper, ThePointerComesFromTheHelperOnceItSentOne) {
    const QPoint x1(10, 20), x2(30, 40), shell(700, 500);
    Fixture f;
    EXPECT_EQ(f.helper.pointerOr(x1), x1) << "nothing from the helper yet";
    f.helper.handlePointer(pointer({shell.x(), shell.y()}));
    EXPECT_EQ(f.helper.pointerOr(x1), shell) << "X stale, the helper moved since";
    // X's answer to a query sent before the move's end (the pointer leaving
    // an X window) arrives after the helper's last signal: the helper still wins.
    EXPECT_EQ(f.helper.pointerOr(x2), shell);
    f.helper.handleNameGone();
    EXPECT_EQ(f.helper.pointerOr(x2), x2) << "the helper left";
}

TEST(GnomeShellHelper, IgnoresPointerSignalsThatDoNotFit) {
    struct Case {
        const char* what;
        QVariantList args;
    } cases[] = {
        {"doubles", {700.0, 500.0}},
        {"one int", {700}},
        {"three ints", {700, 500, 1}},
        {"strings", {QStringLiteral("700"), QStringLiteral("500")}},
        {"unsigned", {700u, 500u}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.helper.handlePointer(pointer(c.args));
        EXPECT_EQ(f.helper.pointerOr({10, 20}), QPoint(10, 20)) << c.what;
    }
}

TEST(GnomeShellHelper, ANameThatVanishesTakesItsFullScreenAlong) {
    Fixture f;
    f.helper.handlePropertyReply(reply({wrapped(true)}));
    ASSERT_TRUE(f.helper.fullScreen());
    f.helper.handleNameGone();
    EXPECT_FALSE(f.helper.present());
    EXPECT_FALSE(f.helper.fullScreen());
    EXPECT_EQ(f.changes, 2) << "the strip heard it come back";
    // Back again, it is asked afresh.
    f.helper.handlePropertyReply(reply({wrapped(false)}));
    EXPECT_TRUE(f.helper.present());
    EXPECT_FALSE(f.helper.fullScreen());
}

namespace {

QVariant rects(const QList<QRect>& list) { return QVariant::fromValue(list); }

}  // namespace

// Two monitors side by side; the primary is the right one.
TEST(GnomeShellHelper, EachMonitorHearsOnlyOfItsOwnFullScreenAndAnOlderHelperOnlyOfThePrimary) {
    const QPoint left(640, 780), right(1920, 780);
    const QRect rightMonitor(1280, 0, 1280, 800);
    struct Case {
        const char* what;
        QDBusMessage monitors;
        bool primaryAnswer;
        bool leftCovered, rightCovered;
    } cases[] = {
        {"the right one covered", reply({wrapped(rects({rightMonitor}))}), false, false, true},
        {"both covered", reply({wrapped(rects({{0, 0, 1280, 800}, rightMonitor}))}), false, true, true},
        {"none, though the primary answer says so", reply({wrapped(rects({}))}), true, false, false},
        {"an empty rectangle", reply({wrapped(rects({{0, 0, 0, 800}}))}), false, false, false},
        // Older helpers: the primary answer on the primary, nothing elsewhere.
        {"no such property", error("org.freedesktop.DBus.Error.InvalidArgs"), true, false, true},
        {"no such property, not covered", error("org.freedesktop.DBus.Error.InvalidArgs"), false, false, false},
        {"a list of the wrong kind", reply({wrapped(QStringList{QStringLiteral("1280")})}), true, false, true},
        {"not in a variant", reply({rects({{0, 0, 1280, 800}})}), true, false, true},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.helper.handlePropertyReply(reply({wrapped(c.primaryAnswer)}));
        f.helper.handleMonitorsReply(c.monitors);
        EXPECT_EQ(f.helper.fullScreenAt(left, false), c.leftCovered) << c.what;
        EXPECT_EQ(f.helper.fullScreenAt(right, true), c.rightCovered) << c.what;
    }
}

TEST(GnomeShellHelper, MonitorChangesArriveBySignalAndLeaveWithTheHelper) {
    const QPoint left(640, 780), right(1920, 780);
    const auto monitors = [](const QList<QRect>& list) {
        return QVariantList{kInterface, QVariantMap{{QStringLiteral("FullScreenMonitors"), rects(list)}},
                            QStringList{}};
    };
    Fixture f;
    f.helper.handlePropertyReply(reply({wrapped(false)}));
    f.helper.handleMonitorsReply(reply({wrapped(rects({}))}));
    const int before = f.changes;
    f.helper.handlePropertiesChanged(changed(monitors({{1280, 0, 1280, 800}})));
    EXPECT_EQ(f.changes, before + 1) << "the strip windows look again";
    EXPECT_FALSE(f.helper.fullScreenAt(left, true));
    EXPECT_TRUE(f.helper.fullScreenAt(right, false));
    // A list of something else changes nothing.
    f.helper.handlePropertiesChanged(changed(
        {kInterface, QVariantMap{{QStringLiteral("FullScreenMonitors"), QStringLiteral("all")}}, QStringList{}}));
    EXPECT_TRUE(f.helper.fullScreenAt(right, false));
    // Gone, and back as an older helper: the primary answer alone.
    f.helper.handleNameGone();
    EXPECT_FALSE(f.helper.fullScreenAt(right, false));
    f.helper.handlePropertyReply(reply({wrapped(true)}));
    f.helper.handleMonitorsReply(error("org.freedesktop.DBus.Error.InvalidArgs"));
    EXPECT_FALSE(f.helper.fullScreenMonitors().has_value());
    EXPECT_TRUE(f.helper.fullScreenAt(left, true));
    EXPECT_FALSE(f.helper.fullScreenAt(right, false));
}
