// The menu as a StatusNotifierItem host reads it: rows, labels, check marks,
// ids that survive a rebuild, and commands picked after any number of rebuilds.
// And the calls a host makes on the menu and the item, answered without a bus.
#include <gtest/gtest.h>

#include <QDBusVariant>
#include <QStringList>

#include "tray/dbus_menu_export.h"
#include "tray/sni_item.h"

using namespace pawlane;

namespace {

MenuEntry item(std::string title, std::function<void()> action = {}, bool checked = false) {
    MenuEntry e;
    e.title = std::move(title);
    e.action = std::move(action);
    e.checked = checked;
    return e;
}

// A menu shaped like the status menu: a count row with a submenu, a choice
// submenu, a toggled row, a disabled line, a separator and a key equivalent.
struct Model {
    int mode = 0;
    bool paused = false;
    std::vector<std::string> picks;
    DbusMenuExport* exported = nullptr;

    Menu build() {
        Menu menu;
        MenuEntry animals = item("Animals");
        MenuEntry row = item("\U0001F415 Salt & Pepper_Jr  \u00B7  1", {}, true);
        for (const char* n : {"None", "1"}) row.submenu.push_back(item(n, [this, n] { pick(n); }, std::string(n) == "1"));
        animals.submenu.push_back(row);
        animals.submenu.push_back(item("\U0001F408 R&D"));
        animals.submenu.back().submenu.push_back(item("None", [this] { pick("None"); }, true));
        animals.submenu.push_back(MenuEntry::makeSeparator());
        MenuEntry limit = item("Up to 10 pets total");
        limit.enabled = false;
        animals.submenu.push_back(limit);
        menu.push_back(animals);
        MenuEntry modes = item("Mode");
        const char* names[] = {"Playful", "Calm", "Sleepy"};
        for (int i = 0; i < 3; ++i)
            modes.submenu.push_back(item(names[i], [this, i] { mode = i, pick("mode"); }, mode == i));
        menu.push_back(modes);
        menu.push_back(MenuEntry::makeSeparator());
        menu.push_back(item(paused ? "Resume" : "Pause", [this] { paused = !paused, pick("pause"); }));
        MenuEntry quit = item("Quit", [this] { pick("quit"); });
        quit.keyEquivalent = 'q';
        menu.push_back(quit);
        return menu;
    }
    // Every command rebuilds the menu, as the real ones do, from inside the pick.
    void pick(std::string what) {
        picks.push_back(std::move(what));
        exported->setMenu(build());
    }
};

const DbusMenuLayoutItem* child(const DbusMenuLayoutItem& parent, const QString& label) {
    for (const auto& c : parent.children)
        if (c.properties.value("label").toString() == label) return &c;
    return nullptr;
}

constexpr const char* kMenu = DbusMenuExport::INTERFACE;
constexpr const char* kItem = "org.kde.StatusNotifierItem";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr const char* kUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
constexpr const char* kReply = "reply";
// Left to the connection, which answers introspection itself.
constexpr const char* kLeft = "left";

// A call as a host sends it.
struct Call {
    const char* interface;
    const char* member;
    QVariantList args;
    const char* outcome;  // kReply, kLeft or an error's name
};

QDBusMessage message(const Call& c) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral(":1.7"), QStringLiteral("/MenuBar"),
                                                    QString::fromLatin1(c.interface), QString::fromLatin1(c.member));
    m.setArguments(c.args);
    return m;
}

std::string outcome(const std::optional<DbusAnswer>& answer) {
    if (!answer) return kLeft;
    return answer->reply.type() == QDBusMessage::ErrorMessage ? answer->reply.errorName().toStdString() : kReply;
}

QVariant variant(const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); }

class DbusMenuExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        model.exported = &exported;
        exported.setMenu(model.build());
    }
    DbusMenuLayoutItem root() const { return exported.layout(0, -1); }

    Model model;
    DbusMenuExport exported;
};

}  // namespace

TEST(DbusMenuLabel, KeepsTextExactWithoutAccessKeys) {
    const std::pair<const char*, const char*> cases[] = {
        {"Salt & Pepper", "Salt & Pepper"}, {"R&D", "R&D"},           {"Mr_Whiskers", "Mr__Whiskers"},
        {"__init__", "____init____"},       {"a\tb", "a b"},          {"Design My Pet\u2026", "Design My Pet\u2026"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(dbusMenuLabel(in), QString::fromUtf8(out)) << in;
}

TEST(DbusMenuId, NumbersByPlaceAndCheckMark) {
    EXPECT_EQ(dbusMenuId({0}, false), 1);
    EXPECT_NE(dbusMenuId({0, 0}, false), dbusMenuId({1}, false));
    EXPECT_NE(dbusMenuId({4, 1}, false), dbusMenuId({4, 1}, true));
    EXPECT_FALSE(dbusMenuId({}, false));
    EXPECT_FALSE(dbusMenuId({0, 0, 0, 0}, false)) << "deeper than the menu ever goes";
    EXPECT_FALSE(dbusMenuId({5000}, false));
    EXPECT_TRUE(dbusMenuId({1022, 1022, 1022}, true));
    EXPECT_GT(*dbusMenuId({1022, 1022, 1022}, true), 0) << "ids stay positive int32";
}

TEST_F(DbusMenuExportTest, RowsCarryLabelsCheckMarksAndSubmenus) {
    const DbusMenuLayoutItem tree = root();
    EXPECT_EQ(tree.id, 0);
    EXPECT_EQ(tree.properties.value("children-display").toString(), "submenu");
    ASSERT_EQ(tree.children.size(), 5);
    const auto* animals = child(tree, "Animals");
    ASSERT_TRUE(animals);
    EXPECT_EQ(animals->properties.value("children-display").toString(), "submenu");
    EXPECT_FALSE(animals->properties.contains("toggle-type"));

    const auto* counted = child(*animals, QString::fromUtf8("\U0001F415 Salt & Pepper__Jr  \u00B7  1"));
    ASSERT_TRUE(counted) << "the name keeps & and _";
    EXPECT_EQ(counted->properties.value("toggle-type").toString(), "checkmark");
    EXPECT_EQ(counted->properties.value("toggle-state").toInt(), 1);
    EXPECT_EQ(counted->children.size(), 2);
    const auto* uncounted = child(*animals, QString::fromUtf8("\U0001F408 R&D"));
    ASSERT_TRUE(uncounted);
    EXPECT_FALSE(uncounted->properties.contains("toggle-type"));

    EXPECT_EQ(animals->children[2].properties.value("type").toString(), "separator");
    EXPECT_EQ(animals->children[3].properties.value("enabled"), QVariant(false));
    const auto* quit = child(tree, "Quit");
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->properties.value("shortcut").value<QList<QStringList>>(),
              (QList<QStringList>{{"Control", "q"}}));
    EXPECT_FALSE(quit->properties.contains("enabled"));

    // Part of the tree, as hosts ask for one submenu at a time.
    const DbusMenuLayoutItem modeOnly = exported.layout(child(tree, "Mode")->id, 1);
    EXPECT_EQ(modeOnly.children.size(), 3);
    EXPECT_TRUE(exported.layout(child(tree, "Mode")->id, 0).children.isEmpty());
}

// The fault a host met: after one pick the rows were renumbered and the next
// pick went nowhere. Here every pick is a rebuild, and all of them land.
TEST_F(DbusMenuExportTest, EveryPickLandsAfterAnyNumberOfRebuilds) {
    const uint first = exported.revision();
    auto modeRow = [this](const char* name) { return child(*child(root(), "Mode"), name)->id; };
    const int pause = child(root(), "Pause")->id;

    ASSERT_TRUE(exported.activate(modeRow("Calm")));
    EXPECT_EQ(model.mode, 1);
    ASSERT_TRUE(exported.activate(modeRow("Sleepy")));
    EXPECT_EQ(model.mode, 2);
    EXPECT_TRUE(exported.activate(pause));
    EXPECT_TRUE(model.paused);
    EXPECT_EQ(child(root(), "Resume")->id, pause) << "a renamed row keeps its id";
    EXPECT_TRUE(exported.activate(pause));
    EXPECT_FALSE(model.paused);
    EXPECT_EQ(model.picks, (std::vector<std::string>{"mode", "mode", "pause", "pause"}));
    EXPECT_EQ(exported.revision(), first + 4) << "each rebuild is a new layout revision";

    // The checked row changed id; a host still holding the old id reaches the same row.
    const int staleCalm = modeRow("Calm");  // unchecked now
    const DbusMenuLayoutItem tree = root();
    const auto* sleepy = child(*child(tree, "Mode"), "Sleepy");
    EXPECT_EQ(sleepy->properties.value("toggle-state").toInt(), 1);
    EXPECT_FALSE(child(*child(root(), "Mode"), "Playful")->properties.contains("toggle-type"));
    exported.activate(modeRow("Playful"));
    EXPECT_TRUE(exported.activate(staleCalm));
    EXPECT_EQ(model.mode, 1);
}

TEST_F(DbusMenuExportTest, RowsWithoutACommandDoNothing) {
    const DbusMenuLayoutItem tree = root();
    const auto* animals = child(tree, "Animals");
    EXPECT_FALSE(exported.activate(animals->id));
    EXPECT_FALSE(exported.activate(animals->children[2].id)) << "separator";
    EXPECT_FALSE(exported.activate(animals->children[3].id)) << "disabled";
    EXPECT_FALSE(exported.activate(0));
    EXPECT_FALSE(exported.activate(987654));
    EXPECT_FALSE(exported.activate(-5));
    EXPECT_TRUE(model.picks.empty());
}

// Every argument's type is checked before it is read: a string where an id
// belongs was read as 0, the root, and answered as if the host asked for it.
TEST_F(DbusMenuExportTest, CallsAreAnsweredByNameAndSignature) {
    const QVariant quit = child(root(), "Quit")->id;
    const Call calls[] = {
        {kMenu, "GetLayout", {0, -1, QStringList()}, kReply},
        {kMenu, "GetLayout", {"Quit", -1, QStringList()}, kInvalidArgs},
        {kMenu, "GetLayout", {0, -1}, kInvalidArgs},
        {kMenu, "GetGroupProperties", {QVariant::fromValue(QList<int>{0, 1}), QStringList()}, kReply},
        {kMenu, "GetGroupProperties", {QStringList{"1"}, QStringList()}, kInvalidArgs},
        {kMenu, "GetProperty", {quit, "label"}, kReply},
        {kMenu, "GetProperty", {"4", "label"}, kInvalidArgs},
        {kMenu, "GetProperty", {987654, "label"}, kInvalidArgs},
        {kMenu, "Event", {quit, "hovered", variant(0), 0u}, kReply},
        {kMenu, "Event", {quit, "clicked"}, kInvalidArgs},
        {kMenu, "Event", {"Quit", "clicked", variant(0), 0u}, kInvalidArgs},
        {kMenu, "EventGroup", {QVariant::fromValue(QList<DbusMenuEvent>{})}, kReply},
        {kMenu, "AboutToShow", {0}, kReply},
        {kMenu, "AboutToShow", {"x"}, kInvalidArgs},
        {kMenu, "AboutToShowGroup", {QVariant::fromValue(QList<int>{0})}, kReply},
        {kMenu, "AboutToShowGroup", {0}, kInvalidArgs},
        {kMenu, "Nope", {}, kUnknownMethod},
        {"", "AboutToShow", {0}, kReply},
        {"", "Introspect", {}, kLeft},
        {"org.freedesktop.DBus.Introspectable", "Introspect", {}, kLeft},
        {kProperties, "Get", {kMenu, "Version"}, kReply},
        {kProperties, "Get", {kMenu, "Nope"}, "org.freedesktop.DBus.Error.UnknownProperty"},
        {kProperties, "Get", {1, "Version"}, kInvalidArgs},
        {kProperties, "GetAll", {kMenu}, kReply},
        {kProperties, "GetAll", {}, kInvalidArgs},
        {kProperties, "Set", {kMenu, "Status", variant("x")}, kUnknownMethod},
    };
    for (const Call& c : calls)
        EXPECT_EQ(outcome(exported.answer(message(c))), c.outcome) << c.member << " " << dbusSignature(message(c)).toStdString();
    EXPECT_TRUE(model.picks.empty()) << "no call ran a command";
}

TEST_F(DbusMenuExportTest, RepliesCarryTheRowsAsked) {
    const int mode = child(root(), "Mode")->id;
    const auto layout = exported.answer(message({kMenu, "GetLayout", {mode, 1, QStringList{"label"}}, kReply}));
    ASSERT_EQ(outcome(layout), kReply);
    const QVariantList out = layout->reply.arguments();
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].toUInt(), exported.revision());
    const auto tree = qdbus_cast<DbusMenuLayoutItem>(out[1]);
    EXPECT_EQ(tree.id, mode);
    ASSERT_EQ(tree.children.size(), 3);
    EXPECT_EQ(tree.children[0].properties, (QVariantMap{{"label", "Playful"}})) << "only the properties asked for";

    const auto label = exported.answer(message({kMenu, "GetProperty", {child(root(), "Quit")->id, "label"}, kReply}));
    ASSERT_EQ(outcome(label), kReply);
    EXPECT_EQ(qvariant_cast<QDBusVariant>(label->reply.arguments()[0]).variant().toString(), "Quit");
}

// The command runs once the reply is out: it rebuilds the menu, or opens a
// window the host would otherwise wait on.
TEST_F(DbusMenuExportTest, AClickRunsItsCommandAfterTheReply) {
    const int quit = child(root(), "Quit")->id;
    auto clicked = exported.answer(message({kMenu, "Event", {quit, "clicked", variant(0), 0u}, kReply}));
    ASSERT_EQ(outcome(clicked), kReply);
    EXPECT_TRUE(model.picks.empty());
    ASSERT_TRUE(clicked->then);
    clicked->then();
    EXPECT_EQ(model.picks, (std::vector<std::string>{"quit"}));

    // A group: rows that are not there are reported, and only the first click runs.
    const int pause = child(root(), "Pause")->id;
    const QList<DbusMenuEvent> events{{987654, "clicked", {}, 0}, {pause, "clicked", {}, 0}, {quit, "clicked", {}, 0}};
    auto group = exported.answer(message({kMenu, "EventGroup", {QVariant::fromValue(events)}, kReply}));
    ASSERT_EQ(outcome(group), kReply);
    EXPECT_EQ(qdbus_cast<QList<int>>(group->reply.arguments()[0]), QList<int>{987654});
    ASSERT_TRUE(group->then);
    group->then();
    EXPECT_EQ(model.picks, (std::vector<std::string>{"quit", "pause"}));
}

// The item's own interface: it answered success to members it does not have,
// and read a click's point from whatever came.
TEST(SniItemCalls, AnsweredByNameAndSignature) {
    std::vector<QPoint> opened;
    SniItem item({.activate = [&](QPoint at) { opened.push_back(at); }, .hostsChanged = {}});
    const struct {
        Call call;
        std::optional<QPoint> opens;
    } cases[] = {
        {{kItem, "Activate", {10, 20}, kReply}, QPoint(10, 20)},
        {{kItem, "ContextMenu", {1, 2}, kReply}, QPoint(1, 2)},
        {{"", "Activate", {3, 4}, kReply}, QPoint(3, 4)},
        {{kItem, "Activate", {"10", "20"}, kInvalidArgs}, {}},
        {{kItem, "Activate", {}, kInvalidArgs}, {}},
        {{kItem, "SecondaryActivate", {1, 2}, kReply}, {}},
        {{kItem, "Scroll", {3, "vertical"}, kReply}, {}},
        {{kItem, "ProvideXdgActivationToken", {"token"}, kReply}, {}},
        {{kItem, "Nope", {}, kUnknownMethod}, {}},
        {{"", "Introspect", {}, kLeft}, {}},
        {{kProperties, "Get", {kItem, "Id"}, kReply}, {}},
        {{kProperties, "Get", {kItem, 5}, kInvalidArgs}, {}},
        {{kProperties, "GetAll", {kItem}, kReply}, {}},
    };
    for (const auto& [call, opens] : cases) {
        opened.clear();
        auto answer = item.answer(message(call));
        EXPECT_EQ(outcome(answer), call.outcome) << call.member;
        EXPECT_TRUE(opened.empty()) << call.member << ": nothing runs before the reply is out";
        if (answer && answer->then) answer->then();
        EXPECT_EQ(opened, opens ? std::vector<QPoint>{*opens} : std::vector<QPoint>{}) << call.member;
    }
    const auto id = item.answer(message({kProperties, "Get", {kItem, "Id"}, kReply}));
    EXPECT_EQ(qvariant_cast<QDBusVariant>(id->reply.arguments()[0]).variant().toString(), "pawlane");
}
