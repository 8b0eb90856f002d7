#include "app/app_delegate.h"

#include "app/opened_urls.h"
#include "app/strip_geometry.h"
#include "app/updater.h"
#include "settings/autostart.h"
#include "settings/settings.h"
#include "settings/status_species.h"
#include "social/account_dialogs.h"
#include "social/account_menu.h"

namespace pawlane {

AppDelegate::AppDelegate(const AppServices& services) : s_(services) {}

AppDelegate::~AppDelegate() {
    s_.strip.setPointerHandler(nullptr);
    if (launched_) s_.settings.onStoreTrouble(nullptr);
}

double AppDelegate::stripHeight() const { return pawlane::stripHeight(s_.settings.scale()); }

RectF AppDelegate::stripRect() const {
    const auto screen = s_.screens.primary();
    if (!screen) return {};
    return pawlane::stripRect(*screen, s_.settings.scale());
}

std::optional<StripLayout> AppDelegate::spanningLayout() const {
    if (!s_.settings.allScreens() || !s_.strip.spansScreens()) return std::nullopt;
    StripLayout layout = StripLayout::across(s_.screens.all(), s_.settings.scale());
    if (layout.stretches().size() < 2) return std::nullopt;
    return layout;
}

Species AppDelegate::statusSpecies() const {
    return pawlane::statusSpecies(s_.settings);
}

void AppDelegate::applicationDidFinishLaunching() {
    if (launched_) return;
    launched_ = true;

    // The store tells of its first trouble once; the alert waits for the current
    // event (a menu command whose change could not be saved) to finish.
    s_.settings.onStoreTrouble([this](const StoreTrouble& trouble) {
        s_.queue.post([this, trouble] {
            if (s_.alerts) s_.alerts->showAlert({trouble.message, trouble.info, true});
        });
    });

    // The strip window and its view, brought to the front without activating anything.
    s_.strip.setFrameSource([this] { return stripRect(); });
    span_ = std::make_unique<StripSpan>(s_.desktop, s_.strip, [this] { return spanningLayout(); });
    span_->refreshFrame();
    world_ = std::make_unique<World>(WorldDeps{s_.settings, s_.clock, s_.random, s_.queue, *span_, *span_, s_.log,
                                               s_.trace, s_.social});
    s_.strip.setPointerHandler(this);
    s_.strip.setShown(true);

    // The status item and its menu.
    statusMenu_ = std::make_unique<StatusMenu>(StatusMenuDeps{s_.settings, *world_, s_.random, s_.clock, *this});
    rebuildMenu();

    world_->rebuildPets();
    if (s_.settings.petsHidden()) s_.strip.setShown(false);

    if (s_.socialService) s_.socialService->start(this);

    s_.screens.observe([this] { stripLayoutChanged(); });
    s_.session.observe([this](SessionEvent e) { sessionEvent(e); }, s_.testSignals);

    tickTimer_ = s_.timers.every(kTickSeconds, kTickTolerance, [this] { world_->tick(); });
    // Hidden pets do nothing a tick: it need not wake the program thirty times a second.
    s_.timers.setRunning(*tickTimer_, !s_.settings.petsHidden());
    s_.timers.every(kSyncSeconds, kSyncTolerance, [this] { s_.social.syncNow(); });

    s_.queue.postAfter(kTrayGraceSeconds, [this] { tellWhereTheMenuIs(); });
}

void AppDelegate::tellWhereTheMenuIs() {
    if (!s_.trayHostPresent || s_.trayHostPresent()) return;
    const std::string summary = "Pawlane's menu is on your pets";
    const std::string body = s_.settings.petsHidden()
                                 ? "This desktop shows no status icons. Your pets are hidden: start Pawlane again to "
                                   "bring them back, then right-click any pet for the menu."
                                 : "This desktop shows no status icons: right-click any pet for the menu.";
    auto unseen = [this, line = summary + ": " + body] {
        s_.trace.trace(line);
        s_.log.write(line);
    };
    if (s_.notify)
        s_.notify(summary, body, unseen);
    else
        unseen();
}

void AppDelegate::reopen() {
    if (!statusMenu_) return;
    statusMenu_->showPets();
    s_.statusItem.popUpMenu(s_.pointerNow ? s_.pointerNow() : s_.desktop.pointer());
}

void AppDelegate::rebuildMenu() {
    if (statusMenu_) statusMenu_->rebuildMenu();
}

void AppDelegate::rebuildPets() {
    if (world_) world_->rebuildPets();
}

void AppDelegate::requestFriendRebuild() {
    if (world_) world_->friendRebuildPending = true;
}

void AppDelegate::openDesigner() {
    if (s_.designer) s_.designer->show(this);
}

void AppDelegate::addPetFromCode() {
    if (s_.importFromCode) s_.importFromCode(this);
}

void AppDelegate::appendAccountMenuItems(Menu& menu) {
    if (s_.accountMenu) pawlane::appendAccountMenuItems(menu, *s_.accountMenu);
}

bool AppDelegate::hasUpdater() const { return s_.updater && s_.updater->controller(); }

void AppDelegate::checkForUpdates() {
    if (s_.updater && s_.browser) s_.updater->checkForUpdates(*s_.browser);
}

bool AppDelegate::startsAtLogin() const { return s_.autostart && s_.autostart->enabled(); }

void AppDelegate::setStartAtLogin(bool on) {
    if (!s_.autostart) return;
    const auto trouble = s_.autostart->setEnabled(on);
    if (!trouble) return;
    s_.trace.trace(trouble->message + ": " + trouble->info);
    // After the menu has closed, as the store's alert.
    s_.queue.post([this, t = *trouble] {
        if (s_.alerts) s_.alerts->showAlert({t.message, t.info, true});
    });
}

void AppDelegate::installMenu(const Menu& menu, const Species& iconSpecies) {
    menu_ = menu;
    s_.statusItem.setMenu(menu);
    s_.statusItem.setIcon(iconSpecies);
}

void AppDelegate::showStrip() {
    s_.strip.setShown(true);
    if (tickTimer_) s_.timers.setRunning(*tickTimer_, true);
}

void AppDelegate::hideStrip() {
    s_.strip.setShown(false);
    if (tickTimer_) s_.timers.setRunning(*tickTimer_, false);
}

void AppDelegate::quit() { s_.quit(); }

void AppDelegate::stripLayoutChanged() {
    if (!span_) return;
    span_->refreshFrame();
    world_->keepOnStrip();
}

void AppDelegate::openUrls(const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        if (!isPawlaneUrl(url)) continue;
        s_.trace.trace("opened " + loggableUrl(url));
        if (s_.socialService) s_.socialService->handleCallback(url);
    }
}

void AppDelegate::sessionEvent(SessionEvent e) {
    if (!world_) return;
    switch (e) {
    case SessionEvent::WillSleep:
    case SessionEvent::SessionResigned:
    case SessionEvent::TestAway:
        world_->markAway();
        break;
    case SessionEvent::DidWake:
        world_->systemWoke();
        break;
    case SessionEvent::SessionActive:
    case SessionEvent::TestReturn:
        world_->markReturned();
        break;
    case SessionEvent::ScreenLocked:
        world_->screenLockChanged(true);
        break;
    case SessionEvent::ScreenUnlocked:
        world_->screenLockChanged(false);
        break;
    }
}

void AppDelegate::mouseDown(PointF p, int clickCount) {
    if (world_) world_->stripView().mouseDown(p, clickCount);
}

void AppDelegate::mouseDragged(PointF p) {
    if (world_) world_->stripView().mouseDragged(p);
}

void AppDelegate::mouseUp(PointF p, int clickCount) {
    if (world_) world_->stripView().mouseUp(p, clickCount);
}

void AppDelegate::contextMenu(PointF p) {
    // The strip's own menu where it can open one, else the status item's.
    if (!s_.strip.popUpMenu(menu_, p)) s_.statusItem.popUpMenu(p);
}

}  // namespace pawlane
