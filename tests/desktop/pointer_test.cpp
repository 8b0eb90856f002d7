// The pointer as the world tick reads it, in this process on the test's X
// server: moved in steps as a mouse moves it, and warped, tick by tick.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "app/pointer_sources.h"
#include "behaviour/world.h"
#include "x11/qt_screens.h"
#include "x11/pointer_poller.h"
#include "settings/settings.h"
#include "sprites/catalogue.h"
#include "support/fake_desktop.h"
#include "support/manual_clock.h"
#include "support/manual_main_queue.h"
#include "support/memory_preferences_store.h"
#include "support/recording_log.h"
#include "support/scripted_random.h"
#include "x_session.h"

namespace desktop {
namespace {

using pawlane::x11::PointerPoller;
using pawlane::x11::QtScreens;

// Qt on the test's X server, for the rest of the process.
void startQt() {
    static int argc = 3;
    static char arg0[] = "test_desktop", arg1[] = "-platform", arg2[] = "xcb";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

// The test's own view of the pointer, on a connection of its own.
class Pointer {
public:
    Pointer() {
        conn_ = xcb_connect(nullptr, nullptr);
        if (!xcb_connection_has_error(conn_)) root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
    }
    ~Pointer() { xcb_disconnect(conn_); }
    bool connected() const { return root_ != 0; }

    QPoint where() {
        xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(conn_, xcb_query_pointer(conn_, root_), nullptr);
        const QPoint p = r ? QPoint(r->root_x, r->root_y) : QPoint(-1, -1);
        std::free(r);
        return p;
    }
    // As a mouse moves it, done once the server says the pointer is there.
    bool move(QPoint to) {
        sh(mouseTo(to.x(), to.y()));
        for (int i = 0; i < 100; ++i) {
            if (where() == to) return true;
            sleepMs(5);
        }
        return false;
    }
    // As a program moves it (xdotool's mousemove too): no raw motion comes of this.
    void warp(QPoint to) {
        xcb_warp_pointer(conn_, XCB_NONE, root_, 0, 0, 0, 0, std::int16_t(to.x()), std::int16_t(to.y()));
        where();
    }

private:
    xcb_connection_t* conn_ = nullptr;
    xcb_window_t root_ = 0;
};

// A tick's distance in time: the reply to the query one call sent is in by the next.
constexpr int kTickMs = 40;

TEST(PointerPoller, AQueryQueuedOnQtsConnectionGoesWithThePoller) {
    startQt();
    // The poller's own bytes: a queued call that outlived it would write here.
    alignas(PointerPoller) unsigned char storage[sizeof(PointerPoller)];
    auto* poller = new (storage) PointerPoller(PointerPoller::Connection::Shared);
    poller->latest();  // queues the query for after the caller's work
    poller->~PointerPoller();
    std::memset(storage, 0xA5, sizeof storage);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    for (std::size_t i = 0; i < sizeof storage; ++i)
        ASSERT_EQ(storage[i], 0xA5) << "byte " << i << " of the destroyed poller was written";
}

TEST(PointerPoller, AsksOnlyAfterMotionOrOnceASecondAndSeesEveryMoveATickLateAtMost) {
    startQt();
    Pointer pointer;
    ASSERT_TRUE(pointer.connected());
    ASSERT_TRUE(pointer.move({700, 300}));
    PointerPoller poller;
    for (int i = 0; i < 3; ++i) {
        poller.latest();
        sleepMs(kTickMs);
    }
    ASSERT_TRUE(poller.watchesMotion()) << "Xvfb has XInput 2";
    EXPECT_EQ(poller.latest(), QPoint(700, 300));

    // Still: thirty ticks ask no more than the once-a-second query.
    const auto asked = poller.queries();
    const auto since = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(poller.latest(), QPoint(700, 300));
        sleepMs(kTickMs);
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - since);
    EXPECT_LE(poller.queries() - asked, std::uint64_t(seconds.count()) + 1);

    // Moved in steps: the first tick after a step may still tell the last
    // place, the second tells the new one.
    QPoint last(700, 300);
    for (const QPoint to : {QPoint(703, 300), QPoint(760, 310), QPoint(100, 880), QPoint(1439, 0), QPoint(720, 450)}) {
        ASSERT_TRUE(pointer.move(to));
        const auto first = poller.latest();
        EXPECT_TRUE(first == last || first == to) << to.x() << "," << to.y();
        sleepMs(kTickMs);
        EXPECT_EQ(poller.latest(), to);
        sleepMs(kTickMs);
        last = to;
    }

    // A warp sends no raw motion: the once-a-second query finds it.
    pointer.warp({123, 456});
    bool seen = false;
    for (int i = 0; i < 40 && !seen; ++i) {
        seen = poller.latest() == QPoint(123, 456);
        sleepMs(kTickMs);
    }
    EXPECT_TRUE(seen) << "within 1.6 s";
}

// The world on the real pointer: which pet is under it and where the pets
// gather, tick by tick while the pointer moves in steps.
TEST(PointerPoller, HoverAndGatheringFollowThePointerTickByTick) {
    using namespace pawlane;
    startQt();
    Pointer pointer;
    ASSERT_TRUE(pointer.connected());
    ASSERT_TRUE(pointer.move({1200, 100}));

    MemoryPreferencesStore store;
    Settings settings{store};
    settings.setFollowMouse(true);
    ManualClock clock{100000.0};
    ScriptedRandom random;
    ManualMainQueue queue{clock};
    QtScreens screens;
    PointerSources pointerSources([&screens] { return screens.screenFrame(); },
                                  [] { return pawlane::x11::cursorPosition(); });
    pointerSources.addXPointer([&screens] { return screens.xPointer(); });
    FakeDesktop strip;
    strip.stripOrigin = {0, 0};  // the strip along the bottom of the 1440x900 screen
    RecordingLog log;
    RecordingTrace trace;
    struct : SocialLink {
        bool isSignedIn() const override { return false; }
        void syncNow() override {}
    } social;
    World world{{settings, clock, random, queue, pointerSources, strip, log, trace, social}};
    const auto add = [&](double x, Pet::State state) {
        auto pet = std::make_shared<Pet>(SHIBA, settings.scale(), x, &world, world.petEnv());
        pet->speedJitter = 1;
        pet->followOffset = 0;
        pet->nextRestAt = clock.now() + 1e6;
        pet->state = state;
        strip.root.addSublayer(pet->layer);
        world.pets.push_back(pet);
        return pet;
    };
    const auto sleeper = add(300, Pet::State::resting(clock.now() + 1e6));
    const auto runner = add(700, Pet::State::running());
    const auto tick = [&] {
        clock.advance(World::kFrame);
        world.tick();
        sleepMs(kTickMs);
    };
    tick();
    tick();

    struct Step {
        int x;  // Qt's x, on the row 10 above the screen's bottom edge
        bool onSleeper;
    };
    const int y = 890;
    const double headroomTop = sleeper->spriteHeight() + 8;
    ASSERT_GT(headroomTop, 11) << "the pointer's row is inside the hit area";
    PointF last = strip.hitPointer;
    for (const Step s : {Step{int(sleeper->x) + 5, true}, Step{1200, false}, Step{int(sleeper->centreX()), true},
                         Step{100, false}, Step{1300, false}}) {
        SCOPED_TRACE(s.x);
        ASSERT_TRUE(pointer.move({s.x, y}));
        const PointF seen = {double(s.x), 10};
        const double runnerBefore = runner->x;
        tick();
        EXPECT_TRUE(strip.hitPointer == last || strip.hitPointer == seen) << "a tick late at most";
        tick();
        EXPECT_EQ(strip.hitPointer, seen);
        EXPECT_EQ(world.hoveredPet() == sleeper.get(), s.onSleeper);
        EXPECT_EQ(strip.takesClicks, s.onSleeper);
        // The runner heads for the pointer (its target: the pointer under its middle).
        const double target = seen.x - runner->spriteWidth() / 2;
        if (std::abs(target - runnerBefore) > 30) {
            EXPECT_EQ(runner->dir, target > runner->x ? 1 : -1);
        }
        last = seen;
    }
}

}  // namespace
}  // namespace desktop
