// logind stood in for on a private system bus: one that owns its name and
// never answers must not hold up the launch; one that answers still brings
// lock, unlock, sleep and wake to the pets.
#include <chrono>

#include "desktop_fixture.h"

namespace desktop {
namespace {

class LogindTest : public DesktopTest {
protected:
    // A bus of our own in the system bus's place, and logind on it.
    std::unique_ptr<Child> startLogind(const std::string& mode) {
        const std::string address = "unix:path=" + dir_ + "/system_bus";
        bus_ = std::make_unique<Child>(
            std::vector<std::string>{"/bin/sh", "-c",
                                     "exec dbus-daemon --session --nofork --print-address --address=" + address},
            std::map<std::string, std::string>{}, dir_ + "/system_bus_daemon");
        EXPECT_TRUE(bus_->waitForOutput("unix:path", 5000)) << bus_->err();
        systemBus_ = {{"DBUS_SYSTEM_BUS_ADDRESS", address}};
        auto logind = std::make_unique<Child>(std::vector<std::string>{LOGIND_BINARY, mode}, systemBus_,
                                              dir_ + "/logind");
        EXPECT_TRUE(logind->waitForOutput("ready", 5000)) << logind->err();
        return logind;
    }

    std::unique_ptr<Child> bus_;
    std::map<std::string, std::string> systemBus_;
};

TEST_F(LogindTest, OneThatNeverAnswersDoesNotHoldUpTheFirstPet) {
    auto logind = startLogind("silent");
    auto backdrop = startBackdrop();
    writePreferences(R"("petCounts": {"shiba": 1})");

    const auto started = std::chrono::steady_clock::now();
    auto app = startApp({}, "app", systemBus_);
    auto strip = waitForStrip(*app, 10000);
    ASSERT_TRUE(strip) << app->err();
    const auto stripSeen = std::chrono::steady_clock::now();
    // A pet, not a strip yet to be painted.
    auto petIn = [&](const std::optional<Rect>& box) { return box && box->w < strip->w / 4 ? box : std::nullopt; };
    std::optional<Rect> pet;
    while (!(pet = petIn(drawnBox(x_->grab(*strip)))) &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(10))
        sleepMs(10);
    const auto now = std::chrono::steady_clock::now();
    using std::chrono::duration_cast, std::chrono::milliseconds;
    const auto sinceStart = duration_cast<milliseconds>(now - started).count();
    const auto sinceStrip = duration_cast<milliseconds>(now - stripSeen).count();
    ASSERT_TRUE(pet) << app->err();
    std::printf("first pet drawn %lld ms after start, %lld ms after its strip showed\n",
                static_cast<long long>(sinceStart), static_cast<long long>(sinceStrip));
    // The question went out and is still open: it did not hold anything up.
    EXPECT_NE(logind->out().find("asked GetSessionByPID"), std::string::npos) << logind->out();
    // A call waited for on the way would take its whole timeout (seconds; 25
    // for Qt's introspection). From the start, the bound leaves a loaded
    // machine room to start the process; from the strip on, only the launch
    // sequence and the first frames count.
    EXPECT_LT(sinceStart, 1500);
    EXPECT_LT(sinceStrip, 300);

    // The pet walks on while the call is still open.
    const Rect first = *pet;
    sleepMs(1000);
    const auto later = petIn(drawnBox(x_->grab(*strip)));
    ASSERT_TRUE(later);
    EXPECT_NE(later->x, first.x) << "the pet stood still";
}

TEST_F(LogindTest, OneThatAnswersStillBringsLockUnlockSleepAndWake) {
    auto logind = startLogind("answer");
    writePreferences(R"("petCounts": {"shiba": 1}, "greetAwaySeconds": 1.0, "greetCooldownSeconds": 1.0)");
    auto app = startApp({}, "app", systemBus_);
    ASSERT_TRUE(waitForStrip(*app)) << app->err();
    ASSERT_TRUE(logind->waitForOutput("asked GetSessionByPID", 5000)) << logind->out();
    sleepMs(300);  // the session's subscriptions follow the answer

    logind->writeLine("lock");
    ASSERT_TRUE(app->waitForOutput("pawlane: away\n", 2000, true)) << app->err();
    sleepMs(1500);
    logind->writeLine("unlock");
    EXPECT_TRUE(app->waitForOutput("pawlane: greeting 1 pets\n", 3000, true)) << app->err();

    // Asleep and awake again: a second absence, which greets or finds the pet
    // still busy with the first greeting.
    logind->writeLine("sleep");
    sleepMs(1500);
    logind->writeLine("wake");
    bool handled = false;
    for (int waited = 0; waited < 3000 && !handled; waited += 100) {
        const std::string trace = app->err();
        const auto second = trace.find("pawlane: away\n", trace.find("pawlane: away\n") + 1);
        const std::string after = second == std::string::npos ? "" : trace.substr(second);
        handled = after.find("greeting 1 pets") != std::string::npos ||
                  after.find("no pet free to greet") != std::string::npos;
        if (!handled) sleepMs(100);
    }
    EXPECT_TRUE(handled) << app->err();
}

}  // namespace
}  // namespace desktop
