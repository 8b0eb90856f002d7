// The strip at device scales 1, 1.5 and 2, with and without a compositing
// manager, and with one starting or quitting under the running app. In each:
// the strip reaches the screen's bottom edge, the pet is drawn inside it on
// whole device pixels in its own colours, nothing black shows, a click 5
// points above the pet's head is taken while 9 points above passes through,
// and a double-click on the dog throws the ball.
#include <algorithm>
#include <cmath>

#include "desktop_fixture.h"
#include "sprites/catalogue.h"

namespace desktop {
namespace {

// Medium size: 3 points a sprite pixel, a 90-point strip.
constexpr int kPetScale = 3;
constexpr int kStripPoints = 90;

struct Scale {
    const char* name;
    double dpr;
    // How the app is told: QT_SCALE_FACTOR, or the X resource Xft.dpi.
    const char* qtScaleFactor;
    int xftDpi;
};

void PrintTo(const Scale& scale, std::ostream* os) { *os << scale.name; }

std::vector<Rgb> coloursOf(const pawlane::Palette& palette) {
    std::vector<Rgb> colours;
    for (const auto& [ch, rgb] : palette) colours.push_back({rgb.r, rgb.g, rgb.b});
    return colours;
}

bool among(const std::vector<Rgb>& colours, Rgb p) { return std::find(colours.begin(), colours.end(), p) != colours.end(); }

// What an unpainted pixel of a window without a compositor shows.
bool black(Rgb p) { return p.r <= 12 && p.g <= 12 && p.b <= 12; }

class ShapeScaleTest : public DesktopTest, public ::testing::WithParamInterface<Scale> {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_FALSE(x_->composited()) << "these tests start and stop the compositing manager themselves";
        if (GetParam().xftDpi) {
            ASSERT_EQ(sh("echo 'Xft.dpi: " + std::to_string(GetParam().xftDpi) + "' | xrdb -nocpp -merge"), 0);
        }
        backdrop_ = startBackdrop();
    }
    void TearDown() override {
        app_.reset();
        stopCompositor();
        if (GetParam().xftDpi) sh("xrdb -remove");
        DesktopTest::TearDown();
    }

    double dpr() const { return GetParam().dpr; }
    int device(double points) const { return int(std::lround(points * dpr())); }

    void startCompositor() {
        compositor_ = std::make_unique<Child>(std::vector<std::string>{"/bin/sh", "-c", "exec xcompmgr"},
                                              std::map<std::string, std::string>{}, dir_ + "/xcompmgr");
        for (int waited = 0; waited < 3000 && !x_->composited(); waited += 20) sleepMs(20);
        ASSERT_TRUE(x_->composited()) << "xcompmgr did not start";
    }
    void stopCompositor() {
        if (!compositor_) return;
        compositor_->stop();
        compositor_.reset();
        for (int waited = 0; waited < 3000 && x_->composited(); waited += 20) sleepMs(20);
    }

    // One slow shiba on a medium strip, at this scale, unless told otherwise.
    void startPet(const std::string& preferences = R"("petCounts": {"shiba": 1}, "speedIdx": 0)") {
        writePreferences(preferences);
        std::map<std::string, std::string> env{{"QT_SCALE_FACTOR", "\x01unset"}};
        if (GetParam().qtScaleFactor) env["QT_SCALE_FACTOR"] = GetParam().qtScaleFactor;
        app_ = startApp({}, "app", env);
        const auto strip = waitForStrip(*app_);
        ASSERT_TRUE(strip) << app_->err();
        strip_ = *strip;
        sleepMs(600);
    }

    // The rows of the strip where the sprite stands (a run bob of a point
    // included), without the emotes above its head.
    Rect spriteBand() const {
        const int top = strip_.y + strip_.h - device(spriteRows() * kPetScale + 2);
        return {strip_.x, top, strip_.w, strip_.y + strip_.h - top};
    }
    static int spriteRows() { return int(pawlane::SHIBA.runMaps.front().size()); }

    std::optional<Rect> locatePet() { return drawnBox(x_->grab(spriteBand())); }

    void expectStripOnTheBottomEdge() {
        const Rect screen = x_->screen();
        const auto strip = waitForStrip(*app_);
        ASSERT_TRUE(strip);
        EXPECT_EQ(*strip, (Rect{0, screen.h - device(kStripPoints), screen.w, device(kStripPoints)}))
            << "the whole strip, to the screen's last row";
    }

    // Twenty looks while the pet walks: no black pixel anywhere in the strip,
    // and where the sprite stands only its own colours (or the ball's): whole
    // device pixels, never a blend.
    void expectOnlyThePetShows(const std::string& what) {
        sh(mouseTo(5, 5));
        const std::vector<Rgb> own = coloursOf(pawlane::SHIBA.palette), ball = coloursOf(pawlane::BALL_PALETTE);
        const Rect band = spriteBand();
        for (int look = 0; look < 20; ++look) {
            const Shot shot = x_->grab(strip_);
            int blackPixels = 0, blended = 0, petPixels = 0;
            for (int y = strip_.y; y < strip_.y + strip_.h; ++y)
                for (int x = strip_.x; x < strip_.x + strip_.w; ++x) {
                    const Rgb p = shot.at(x, y);
                    if (p == BACKDROP) continue;
                    if (black(p)) ++blackPixels;
                    if (y < band.y) continue;
                    if (among(own, p))
                        ++petPixels;
                    else if (!among(ball, p))
                        ++blended;
                }
            const bool clean = blackPixels == 0 && blended == 0 && petPixels > 100 * dpr() * dpr();
            EXPECT_TRUE(clean) << what << ", look " << look << ": " << blackPixels << " black pixels, " << blended
                               << " not the pet's colours where it stands, " << petPixels << " of the pet's";
            if (!clean) {
                // And the next few: whether it lasts or only flashed.
                shot.save(dir_ + "/look-" + std::to_string(looks_++) + ".ppm");
                for (int more = 0; more < 3; ++more) x_->grab(strip_).save(dir_ + "/after-" + std::to_string(more) + ".ppm");
                return;
            }
            sleepMs(50);
        }
    }

    // Points at the walking pet's middle, `height` points above the floor
    // (after finding it twice: it moves), and clicks. The x clicked, or nothing.
    std::optional<int> clickPetAt(double height, const std::string& clicks = "click 1") {
        const int y = strip_.y + strip_.h - device(height);
        auto pet = locatePet();
        if (!pet) return std::nullopt;
        sh(mouseTo(pet->x + pet->w / 2, y) + " sleep 0.1");
        pet = locatePet();
        if (!pet) return std::nullopt;
        const int x = pet->x + pet->w / 2;
        sh(mouseTo(x, y) + " sleep 0.05 " + clicks);
        return x;
    }

    bool heartShows() {
        const std::vector<Rgb> own = coloursOf(pawlane::SHIBA.palette);
        for (int look = 0; look < 12; ++look) {
            const Shot shot = x_->grab(strip_);
            for (const Rgb& p : shot.pixels)
                if (p.r - p.g > 50 && p.r - p.b > 50 && !among(own, p)) return true;
            sleepMs(50);
        }
        return false;
    }

    void expectHeadroomTakesClicksAndAboveItPasses(const std::string& what) {
        sleepMs(300);
        const double head = spriteRows() * kPetScale;
        auto x = clickPetAt(head + 9);
        ASSERT_TRUE(x) << what << ": no pet";
        EXPECT_TRUE(backdrop_->waitForOutput("press " + std::to_string(*x), 1500))
            << what << ": a click 9 points above the head did not reach the window below";

        const std::string passed = backdrop_->out();
        x = clickPetAt(head + 5);
        ASSERT_TRUE(x) << what << ": no pet";
        EXPECT_TRUE(heartShows()) << what << ": the pet did not answer a click 5 points above its head";
        sleepMs(200);
        EXPECT_EQ(backdrop_->out(), passed) << what << ": the click 5 points above the head went through";
    }

    // A double-click low on the dog, where the first click's jump leaves no
    // pixels under the second press.
    void expectDoubleClickThrowsTheBall(const std::string& what) {
        sleepMs(1200);  // the last jump and heart are over
        const std::string before = backdrop_->out();
        ASSERT_TRUE(clickPetAt(2, "click --repeat 2 --delay 90 1")) << what;
        const std::vector<Rgb> ball = coloursOf(pawlane::BALL_PALETTE);
        bool thrown = false;
        for (int look = 0; look < 30 && !thrown; ++look) {
            for (const Rgb& p : x_->grab(strip_).pixels) thrown = thrown || among(ball, p);
            if (!thrown) sleepMs(50);
        }
        EXPECT_TRUE(thrown) << what << ": no ball after a double-click on the dog";
        EXPECT_EQ(backdrop_->out(), before) << what << ": a press of the double-click went through";
    }

    std::unique_ptr<Child> backdrop_, compositor_, app_;
    Rect strip_;
    int looks_ = 0;
};

// The double-click comes last in each run: while its ball is out, another
// double-click is only a click.
TEST_P(ShapeScaleTest, WithoutACompositorAndWhenOneStarts) {
    startPet();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    expectStripOnTheBottomEdge();
    expectOnlyThePetShows("no compositor");
    expectHeadroomTakesClicksAndAboveItPasses("no compositor");

    startCompositor();
    sleepMs(150);
    expectOnlyThePetShows("compositor started");
    expectHeadroomTakesClicksAndAboveItPasses("compositor started");
    expectDoubleClickThrowsTheBall("compositor started");
}

TEST_P(ShapeScaleTest, WithACompositorAndWhenItQuits) {
    startCompositor();
    startPet();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    expectStripOnTheBottomEdge();
    expectOnlyThePetShows("compositor");
    expectHeadroomTakesClicksAndAboveItPasses("compositor");

    stopCompositor();
    ASSERT_FALSE(x_->composited());
    // At once: a switch polled every few seconds showed a black bar meanwhile.
    sleepMs(150);
    expectOnlyThePetShows("compositor quit");
    expectHeadroomTakesClicksAndAboveItPasses("compositor quit");
    expectDoubleClickThrowsTheBall("compositor quit");
}

// Hidden under a full-screen window and shown again, the strip is painted from
// what it keeps; with a compositor, the places the pet walked through were
// shown from the server's copies alone. No pet may be left where it once was.
TEST_P(ShapeScaleTest, WithACompositorThePetComesBackAloneAfterAFullScreenWindow) {
    startCompositor();
    startPet();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    sleepMs(1500);  // a few pet widths from where it started
    Child full({HELPER_BINARY, "fullscreen", "30", "60", "200"}, {}, dir_ + "/fullscreen");
    ASSERT_TRUE(full.waitForOutput("ready", 3000));
    bool gone = false;
    for (int waited = 0; waited < 3000 && !gone; waited += 50) {
        sleepMs(50);
        gone = x_->windowsOf(app_->pid()).empty();
    }
    ASSERT_TRUE(gone) << "the strip stayed mapped over a full-screen window";
    sleepMs(1000);
    full.stop();
    ASSERT_TRUE(waitForStrip(*app_));
    sleepMs(300);
    const int petWidth = device(pawlane::SHIBA.runMaps.front().front().size() * kPetScale);
    for (int look = 0; look < 5; ++look) {
        const auto drawn = locatePet();
        ASSERT_TRUE(drawn) << "no pet after the full-screen window left";
        EXPECT_LE(drawn->w, petWidth + device(6)) << "look " << look << ": more than one pet's width is drawn";
        sleepMs(100);
    }
    expectOnlyThePetShows("after a full-screen window");
}

// A fast pack without a compositor, its pets crossing and greeting one
// another: a pixel the window shows but nothing paints, or one a pet has
// left, is black.
TEST_P(ShapeScaleTest, WithoutACompositorAPackCrossingShowsNothingBlack) {
    for (const pawlane::Species* species : {&pawlane::SHIBA, &pawlane::CORGI, &pawlane::GOLDEN, &pawlane::CAT, &pawlane::FOX})
        for (const Rgb& c : coloursOf(species->palette)) ASSERT_FALSE(black(c)) << "a pet of the pack is drawn in black";
    startPet(R"("petCounts": {"shiba": 2, "corgi": 2, "golden": 2, "cat": 2, "fox": 2}, "speedIdx": 2)");
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    sh(mouseTo(5, 5));
    for (int look = 0; look < 40; ++look) {
        const Shot shot = x_->grab(strip_);
        int blackPixels = 0, drawn = 0;
        for (const Rgb& p : shot.pixels) {
            if (p == BACKDROP) continue;
            ++drawn;
            if (black(p)) ++blackPixels;
        }
        EXPECT_EQ(blackPixels, 0) << "look " << look;
        EXPECT_GT(drawn, 10 * 100 * dpr() * dpr()) << "look " << look << ": not the whole pack";
        if (::testing::Test::HasFailure()) {
            shot.save(dir_ + "/pack-" + std::to_string(look) + ".ppm");
            return;
        }
        sleepMs(40);
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, ShapeScaleTest,
                         ::testing::Values(Scale{"x1", 1, nullptr, 0}, Scale{"x1_5", 1.5, "1.5", 0},
                                           Scale{"x2", 2, "2", 0}, Scale{"xftdpi144", 1.5, nullptr, 144},
                                           Scale{"xftdpi192", 2, nullptr, 192}),
                         [](const ::testing::TestParamInfo<Scale>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace desktop
