// The strip's pointer under both strip windows: presses counted into clicks,
// the left button's press, drag and release, a right press to the context
// menu, and the sample the tick reads; one table of event sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/strip_pointer.h"

namespace pawlane {
namespace {

// The handler's calls as text: "down 10,5 x2", "drag 12,5", "up 12,5 x2", "menu 110,5".
class RecordingHandler final : public StripPointerHandler {
public:
    void mouseDown(PointF p, int clicks) override { add("down", p, clicks); }
    void mouseDragged(PointF p) override { add("drag", p, 0); }
    void mouseUp(PointF p, int clicks) override { add("up", p, clicks); }
    void contextMenu(PointF p) override { add("menu", p, 0); }
    std::vector<std::string> calls;

private:
    void add(const char* what, PointF p, int clicks) {
        std::string line = std::string(what) + " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
        if (clicks) line += " x" + std::to_string(clicks);
        calls.push_back(line);
    }
};

enum class Kind { Move, Leave, Press, Release, LetGo };

struct Event {
    Kind kind;
    PointerButton button = PointerButton::Left;
    uint32_t ms = 0;
    PointF at;  // strip; the global point is 100 to the right of it
};

Event move(double x, double y) { return {Kind::Move, PointerButton::Left, 0, {x, y}}; }
Event press(PointerButton b, uint32_t ms, double x, double y) { return {Kind::Press, b, ms, {x, y}}; }
Event release(PointerButton b, uint32_t ms, double x, double y) { return {Kind::Release, b, ms, {x, y}}; }
Event leave() { return {Kind::Leave, PointerButton::Left, 0, {}}; }
Event letGo() { return {Kind::LetGo, PointerButton::Left, 0, {}}; }

constexpr PointerButton L = PointerButton::Left, R = PointerButton::Right, M = PointerButton::Other;

TEST(StripPointerTest, GesturesFromEventSequences) {
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"a click", {press(L, 1000, 10, 5), release(L, 1050, 10, 5)}, {"down 10,5 x1", "up 10,5 x1"}},
        {"a double click: soon and near",
         {press(L, 1000, 10, 5), release(L, 1050, 10, 5), press(L, 1300, 12, 6), release(L, 1350, 12, 6)},
         {"down 10,5 x1", "up 10,5 x1", "down 12,6 x2", "up 12,6 x2"}},
        {"too late for a double click",
         {press(L, 1000, 10, 5), release(L, 1050, 10, 5), press(L, 1401, 10, 5)},
         {"down 10,5 x1", "up 10,5 x1", "down 10,5 x1"}},
        {"too far for a double click", {press(L, 1000, 10, 5), press(L, 1100, 15, 5)}, {"down 10,5 x1", "down 15,5 x1"}},
        {"a double click at the edges: the interval and the slop apart count on",
         {press(L, 1000, 10, 5), release(L, 1050, 10, 5), press(L, 1400, 12, 7)},
         {"down 10,5 x1", "up 10,5 x1", "down 12,7 x2"}},
        {"a drag while held, none after the release",
         {move(10, 5), press(L, 1000, 10, 5), move(20, 5), move(-5, 50), release(L, 1200, -5, 50), move(30, 5)},
         {"down 10,5 x1", "drag 20,5", "drag -5,50", "up -5,50 x1"}},
        {"no drag and no release without a press", {move(10, 5), release(L, 1000, 10, 5)}, {}},
        {"a right press opens the menu at the global point; its release does nothing",
         {press(R, 1000, 10, 5), release(R, 1050, 10, 5)}, {"menu 110,5"}},
        {"other buttons do nothing", {press(M, 1000, 10, 5), release(M, 1050, 10, 5)}, {}},
        {"leaving lets go: no release follows",
         {press(L, 1000, 10, 5), leave(), move(20, 5), release(L, 1100, 20, 5)}, {"down 10,5 x1"}},
        {"a menu taking the pointer lets go",
         {press(L, 1000, 10, 5), letGo(), move(20, 5), release(L, 1100, 20, 5)}, {"down 10,5 x1"}},
        {"a right press between clicks keeps the count going",
         {press(L, 1000, 10, 5), release(L, 1010, 10, 5), press(R, 1020, 10, 5), press(L, 1030, 10, 5)},
         {"down 10,5 x1", "up 10,5 x1", "menu 110,5", "down 10,5 x2"}},
    };
    for (const Case& c : cases) {
        RecordingHandler handler;
        StripPointer pointer(400, 4);
        pointer.setHandler(&handler);
        for (const Event& e : c.events) {
            const PointF global{e.at.x + 100, e.at.y};
            switch (e.kind) {
            case Kind::Move: pointer.moved(e.at, global); break;
            case Kind::Leave: pointer.left(60); break;
            case Kind::Press: pointer.button(e.button, true, e.ms, e.at, global); break;
            case Kind::Release: pointer.button(e.button, false, e.ms, e.at, global); break;
            case Kind::LetGo: pointer.letGo(); break;
            }
        }
        EXPECT_EQ(handler.calls, c.calls) << c.what;
    }
}

TEST(StripPointerTest, TheSampleTheTickReads) {
    StripPointer pointer(400, 4);
    EXPECT_EQ(pointer.sample().moves, 0u) << "nothing seen yet";
    EXPECT_FALSE(pointer.sample().inside);
    pointer.moved({10, 5}, {110, 5});
    EXPECT_TRUE(pointer.sample().inside);
    EXPECT_EQ(pointer.sample().at, (PointF{110, 5}));
    EXPECT_EQ(pointer.sample().moves, 1u);
    pointer.left(41);
    EXPECT_FALSE(pointer.sample().inside);
    EXPECT_EQ(pointer.sample().moves, 2u);
    EXPECT_EQ(pointer.sample().at, (PointF{110, 41})) << "the last x stands, just above the strip";
    pointer.moved({10, 5}, {110, 5});
    pointer.reset();
    EXPECT_FALSE(pointer.inside());
    EXPECT_EQ(pointer.sample().moves, 3u) << "forgetting the pointer is no move";
    // Without a handler nothing is held.
    pointer.button(PointerButton::Left, true, 0, {10, 5}, {110, 5});
    EXPECT_FALSE(pointer.held());
}

TEST(ClickCounterTest, TimesThatWrapAround) {
    ClickCounter clicks(400, 4);
    EXPECT_EQ(clicks.press(0xFFFFFF00u, 5, 5), 1);
    EXPECT_EQ(clicks.press(0x00000050u, 5, 5), 2);
    EXPECT_EQ(clicks.count(), 2);
}

}  // namespace
}  // namespace pawlane
