#pragma once
// The application object of the interactive mode: owns the strip, the status
// item, the world and the timers, and wires them together once at launch.
// Everything here runs on the main thread and sees the desktop only through
// the platform interfaces, so tests can drive it headless.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/strip_span.h"
#include "behaviour/tuning.h"
#include "behaviour/world.h"
#include "designer/pet_designer.h"
#include "menu/status_menu.h"
#include "platform/repeating_timer.h"
#include "platform/screens.h"
#include "platform/session_events.h"
#include "menu/status_item.h"
#include "platform/strip_host.h"
#include "social/social.h"

namespace pawlane {

class AccountDialogs;
class AccountMenu;
class Autostart;
class Browser;
class Updater;

struct AppServices {
    Settings& settings;
    const Clock& clock;
    Random& random;
    MainQueue& queue;
    Screens& screens;
    Desktop& desktop;
    StripHost& strip;
    StatusItem& statusItem;
    RepeatingTimers& timers;
    SessionEvents& session;
    SystemLog& log;
    TraceSink& trace;
    SocialLink& social;
    // Ends the event loop.
    std::function<void()> quit;
    // Developer test signals are honoured only when tracing was on at launch.
    bool testSignals = false;
    // The backend service behind `social`, when there is one: started at launch,
    // told about friends' pets and handed the sign-in callbacks.
    Social* socialService = nullptr;
    // The signed-in user's section of the menu.
    AccountMenu* accountMenu = nullptr;
    PetDesigner* designer = nullptr;
    std::function<void(DesignerHost*)> importFromCode;
    // The update function, in builds that carry an update feed.
    const Updater* updater = nullptr;
    Browser* browser = nullptr;
    // Modal alerts; the one alert of a session whose settings cannot be kept
    // shows through it (nothing is shown without it; the store logs anyway).
    AccountDialogs* alerts = nullptr;
    // Whether a status area on the desktop shows our icon; without the check
    // one is assumed.
    std::function<bool()> trayHostPresent = {};
    // A desktop notification; `unseen` runs (on the main thread) when nothing
    // on the session shows one.
    std::function<void(const std::string& summary, const std::string& body, std::function<void()> unseen)> notify = {};
    // Where the pointer is now; the desktop's answer may be a tick old, or
    // older while the pets are hidden. Without it the desktop's answer serves.
    std::function<PointF()> pointerNow = {};
    // The session's autostart entry behind "Start at Login"; without it the
    // row stays unchecked and does nothing.
    Autostart* autostart = nullptr;
};

class AppDelegate final : private StripPointerHandler, private MenuHost, public SocialHost, public DesignerHost {
public:
    static constexpr double kTickSeconds = kFrameSeconds;
    static constexpr double kTickTolerance = 0.005;
    static constexpr double kSyncSeconds = 300;
    static constexpr double kSyncTolerance = 30;
    // A panel started with the session may come up a little after us.
    static constexpr double kTrayGraceSeconds = 3;

    explicit AppDelegate(const AppServices& services);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The launch sequence; once, after the event loop has started.
    void applicationDidFinishLaunching();
    // URLs handed to the program, in the order received; only "pawlane:" ones count.
    void openUrls(const std::vector<std::string>& urls);
    // The user started the program again (or chose "Show Pets" in the launcher):
    // hidden pets come back and the menu opens at the pointer, so a desktop
    // without a status area never loses the way back.
    void reopen();

    // The strip's height and rectangle at the current size setting, on the
    // primary screen; an empty rectangle while there is no screen.
    double stripHeight() const;
    RectF stripRect() const;
    // The strip across every screen when "Every Screen" is on, the host can
    // show it so and there is more than one screen; nothing otherwise.
    std::optional<StripLayout> spanningLayout() const;
    // The species the status icon shows.
    Species statusSpecies() const;
    // Builds the status menu whole and refreshes the status icon.
    void rebuildMenu() override;
    // Discards every pet and builds the pack from the preferences.
    void rebuildPets() override;
    // Friends' pets changed: the world rebuilds the pack at its next quiet tick.
    void requestFriendRebuild() override;

    World* world() { return world_.get(); }
    // The strip as the world sees it.
    StripSpan& span() { return *span_; }
    StatusMenu* statusMenu() { return statusMenu_.get(); }

private:
    void mouseDown(PointF p, int clickCount) override;
    void mouseDragged(PointF p) override;
    void mouseUp(PointF p, int clickCount) override;
    void contextMenu(PointF p) override;
    void installMenu(const Menu& menu, const Species& iconSpecies) override;
    void showStrip() override;
    void hideStrip() override;
    void openDesigner() override;
    void addPetFromCode() override;
    void appendAccountMenuItems(Menu& menu) override;
    bool hasUpdater() const override;
    bool startsAtLogin() const override;
    void setStartAtLogin(bool on) override;
    void checkForUpdates() override;
    void quit() override;
    void stripLayoutChanged() override;
    void sessionEvent(SessionEvent e);
    void tellWhereTheMenuIs();

    AppServices s_;
    std::unique_ptr<StripSpan> span_;
    std::unique_ptr<World> world_;
    std::unique_ptr<StatusMenu> statusMenu_;
    // The menu installed last: the strip opens it itself where it can.
    Menu menu_;
    bool launched_ = false;
    std::optional<std::size_t> tickTimer_;
};

}  // namespace pawlane
