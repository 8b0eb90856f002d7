// A small Wayland client for the layer-shell strip's tests:
//   wayland_client window <r> <g> <b> [fullscreen]
//                                       a maximized window of one colour that
//                                       prints "ready" when shown and
//                                       "press <x> <y>" for each click on it;
//                                       stdin lines "full" and "normal" change
//                                       its state
//   wayland_client click <x> <y> [left|right] [count]
//                                       moves a synthetic pointer there (layout
//                                       coordinates) and clicks
//   wayland_client menukeys <x> <y> <key>...
//                                       with a synthetic keyboard on the seat,
//                                       right-clicks there, then types the
//                                       keys: up down left right enter esc,
//                                       ctrl+<letter>
//   wayland_client drag <x1> <y1> <x2> <y2>
//                                       presses there, moves in steps, releases
//   wayland_client band <file.ppm> <r> <g> <b> [scale]
//                                       prints "pixels <n> top <row> left <col>
//                                       right <col> at <col> edges <n> sharp <n>
//                                       slivers <n>" for the pixels of another
//                                       colour (rows and columns in points; at:
//                                       the middle of the tallest thing; edges
//                                       where they meet that colour along a
//                                       row, sharp those that start a run of 3
//                                       pixels; slivers: lone columns one pixel
//                                       wide)
//   wayland_client pointer              exit 0 when the compositor offers a
//                                       synthetic pointer this client speaks
//   wayland_client has-fake-input       exit 0 when built with KWin's fake input
//   wayland_client output <name> [enable|disable] [scale <s>] [position <x> <y>]
//                                       changes one of KWin's outputs through its
//                                       output management, as its display
//                                       settings do; exit 0 once KWin applied it
// The synthetic pointer and keyboard are wlroots' virtual ones or KWin's fake
// input, whichever the compositor offers (the latter only when built with its glue).
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#include "zwp-virtual-keyboard-unstable-v1-client-protocol.h"
#ifdef HAVE_FAKE_INPUT
#include "fake-input-client-protocol.h"
#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-management-v2-client-protocol.h"
#endif

namespace {

struct Globals {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    xdg_wm_base* wm = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
#ifdef HAVE_FAKE_INPUT
    org_kde_kwin_fake_input* fake = nullptr;
    uint32_t fakeVersion = 0;
    kde_output_management_v2* outputManagement = nullptr;
    struct OutputDevice {
        kde_output_device_v2* device;
        std::string name;
    };
    std::vector<std::unique_ptr<OutputDevice>> outputDevices;
#endif
    zxdg_output_manager_v1* xdgOutputs = nullptr;
    wl_output* output = nullptr;
    int width = 0, height = 0;  // the output's mode
    int scale = 1;
    int logicalW = 0, logicalH = 0;  // its size in the layout, where the compositor says
};

void outputMode(void* data, wl_output*, uint32_t, int32_t w, int32_t h, int32_t) {
    auto* g = static_cast<Globals*>(data);
    g->width = w;
    g->height = h;
}

#ifdef HAVE_FAKE_INPUT
// An event's opcode by its name: the protocol files of Debian's releases add
// events over the versions, so none is counted by hand.
int eventOpcode(const wl_interface& iface, const char* name) {
    for (int i = 0; i < iface.event_count; ++i)
        if (std::strcmp(iface.events[i].name, name) == 0) return i;
    return -1;
}

// An output device's name, and below the outcome of a configuration, through
// a dispatcher: a listener would have to name every event of the bound version.
int deviceEvent(const void*, void* target, uint32_t opcode, const wl_message*, wl_argument* args) {
    auto* known = static_cast<Globals::OutputDevice*>(wl_proxy_get_user_data(static_cast<wl_proxy*>(target)));
    if (int(opcode) == eventOpcode(kde_output_device_v2_interface, "name")) known->name = args[0].s ? args[0].s : "";
    return 0;
}
#endif

void global(void* data, wl_registry* r, uint32_t name, const char* iface, [[maybe_unused]] uint32_t version) {
    auto* g = static_cast<Globals*>(data);
    const std::string i = iface;
    if (i == "wl_compositor") g->compositor = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
    if (i == "wl_shm") g->shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
    if (i == "wl_seat" && !g->seat) g->seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 1));
    if (i == "xdg_wm_base") g->wm = static_cast<xdg_wm_base*>(wl_registry_bind(r, name, &xdg_wm_base_interface, 1));
    if (i == "zwlr_virtual_pointer_manager_v1")
        g->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    if (i == "zwp_virtual_keyboard_manager_v1")
        g->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(r, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
#ifdef HAVE_FAKE_INPUT
    // Absolute motion came with version 3, keys with 4.
    if (i == "org_kde_kwin_fake_input" && version >= 3) {
        g->fakeVersion = std::min(version, 4u);
        g->fake = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(r, name, &org_kde_kwin_fake_input_interface, g->fakeVersion));
        org_kde_kwin_fake_input_authenticate(g->fake, "pawlane tests", "synthetic clicks");
    }
    // Bound no newer than this client's protocol files know.
    if (i == "kde_output_management_v2")
        g->outputManagement = static_cast<kde_output_management_v2*>(wl_registry_bind(
            r, name, &kde_output_management_v2_interface,
            std::min(version, uint32_t(kde_output_management_v2_interface.version))));
    if (i == "kde_output_device_v2") {
        auto* device = static_cast<kde_output_device_v2*>(wl_registry_bind(
            r, name, &kde_output_device_v2_interface,
            std::min(version, uint32_t(kde_output_device_v2_interface.version))));
        g->outputDevices.push_back(std::make_unique<Globals::OutputDevice>(Globals::OutputDevice{device, {}}));
        wl_proxy_add_dispatcher(reinterpret_cast<wl_proxy*>(device), deviceEvent, nullptr,
                                g->outputDevices.back().get());
    }
#endif
    if (i == "zxdg_output_manager_v1")
        g->xdgOutputs = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(r, name, &zxdg_output_manager_v1_interface, 2));
    if (i == "wl_output" && g->width == 0 && !g->output) {
        auto* out = static_cast<wl_output*>(wl_registry_bind(r, name, &wl_output_interface, 2));
        g->output = out;
        static const wl_output_listener l = {
            [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {},
            outputMode, [](void*, wl_output*) {},
            [](void* data, wl_output*, int32_t scale) { static_cast<Globals*>(data)->scale = scale; },
            nullptr, nullptr};  // name and description: not at the version bound
        wl_output_add_listener(out, &l, g);
    }
}

// A synthetic pointer: wlroots' virtual pointer or KWin's fake input, moved
// in layout points.
class Pointer {
public:
    static std::unique_ptr<Pointer> open(Globals& g) {
        if (g.width <= 0) return nullptr;
        auto p = std::unique_ptr<Pointer>(new Pointer(g));
        if (g.pointers) {
            p->virtual_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
            return p;
        }
#ifdef HAVE_FAKE_INPUT
        if (g.fake) return p;
#endif
        return nullptr;
    }
    ~Pointer() {
        if (virtual_) zwlr_virtual_pointer_v1_destroy(virtual_);
    }
    void move(int x, int y) {
        if (virtual_) {
            zwlr_virtual_pointer_v1_motion_absolute(virtual_, t_ += 16, uint32_t(x), uint32_t(y), uint32_t(g_.width),
                                                    uint32_t(g_.height));
            zwlr_virtual_pointer_v1_frame(virtual_);
            return;
        }
#ifdef HAVE_FAKE_INPUT
        org_kde_kwin_fake_input_pointer_motion_absolute(g_.fake, wl_fixed_from_int(x), wl_fixed_from_int(y));
#endif
    }
    void button(uint32_t button, bool pressed) {
        const uint32_t state = pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED;
        if (virtual_) {
            zwlr_virtual_pointer_v1_button(virtual_, t_ += 16, button, state);
            zwlr_virtual_pointer_v1_frame(virtual_);
            return;
        }
#ifdef HAVE_FAKE_INPUT
        org_kde_kwin_fake_input_button(g_.fake, button, state);
#endif
    }

private:
    explicit Pointer(Globals& g) : g_(g) {}
    Globals& g_;
    zwlr_virtual_pointer_v1* virtual_ = nullptr;
    uint32_t t_ = 1;
};

int click(wl_display* d, Globals& g, int x, int y, uint32_t button, int count) {
    const auto p = Pointer::open(g);
    if (!p) {
        std::fprintf(stderr, "no synthetic pointer or output\n");
        return 1;
    }
    p->move(x, y);
    wl_display_roundtrip(d);
    usleep(100000);
    for (int i = 0; i < count; ++i) {
        p->button(button, true);
        p->button(button, false);
        wl_display_roundtrip(d);
        usleep(30000);
    }
    // Away from the strip (and from the screen's corners, which KWin
    // watches), so the next look finds no pointer over a pet.
    p->move(g.width / 2, 10);
    wl_display_roundtrip(d);
    return 0;
}

int drag(wl_display* d, Globals& g, int x1, int y1, int x2, int y2) {
    const auto p = Pointer::open(g);
    if (!p) return 1;
    auto move = [&](int x, int y) {
        p->move(x, y);
        wl_display_roundtrip(d);
        usleep(16000);
    };
    move(x1, y1);
    usleep(100000);
    p->button(BTN_LEFT, true);
    wl_display_roundtrip(d);
    usleep(50000);
    constexpr int kSteps = 20;
    for (int i = 1; i <= kSteps; ++i) move(x1 + (x2 - x1) * i / kSteps, y1 + (y2 - y1) * i / kSteps);
    p->button(BTN_LEFT, false);
    move(g.width / 2, 10);
    return 0;
}

int menuKeys(wl_display* d, Globals& g, int x, int y, const std::vector<std::string>& keys) {
    // wlroots' virtual keyboard brings its keymap; KWin's fake input types
    // evdev codes into the seat's own.
    zwp_virtual_keyboard_v1* k = nullptr;
    if (g.keyboards && g.seat) {
        // The compositor compiles the keymap, includes and all.
        static const char kKeymap[] =
            "xkb_keymap { xkb_keycodes { include \"evdev+aliases(qwerty)\" }; xkb_types { include \"complete\" }; "
            "xkb_compat { include \"complete\" }; xkb_symbols { include \"pc+us+inet(evdev)\" }; };";
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        if (fd < 0 || write(fd, kKeymap, sizeof kKeymap) != ssize_t(sizeof kKeymap)) return 1;
        k = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.keyboards, g.seat);
        zwp_virtual_keyboard_v1_keymap(k, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, sizeof kKeymap);
        close(fd);
    }
#ifdef HAVE_FAKE_INPUT
    const bool fakeKeys = !k && g.fake && g.fakeVersion >= 4;
#else
    const bool fakeKeys = false;
#endif
    if (!k && !fakeKeys) {
        std::fprintf(stderr, "no virtual keyboard\n");
        return 1;
    }
    auto key = [&](uint32_t t, uint32_t code, bool pressed) {
        const uint32_t state = pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED;
        if (k) zwp_virtual_keyboard_v1_key(k, t, code, state);
#ifdef HAVE_FAKE_INPUT
        if (fakeKeys) org_kde_kwin_fake_input_keyboard_key(g.fake, code, state);
#endif
    };
    wl_display_roundtrip(d);
    usleep(500000);  // the app learns that the seat has a keyboard
    if (click(d, g, x, y, BTN_RIGHT, 1) != 0) return 1;
    usleep(600000);
    const struct {
        const char* name;
        uint32_t code;
    } kNamed[] = {{"up", KEY_UP}, {"down", KEY_DOWN}, {"left", KEY_LEFT}, {"right", KEY_RIGHT},
                  {"enter", KEY_ENTER}, {"esc", KEY_ESC}, {"ctrl+h", KEY_H}, {"ctrl+q", KEY_Q}};
    uint32_t t = 1;
    for (const std::string& name : keys) {
        uint32_t code = 0;
        for (const auto& named : kNamed)
            if (name == named.name) code = named.code;
        if (!code) {
            std::fprintf(stderr, "unknown key %s\n", name.c_str());
            return 2;
        }
        const bool ctrl = name.rfind("ctrl+", 0) == 0;
        if (ctrl && k) zwp_virtual_keyboard_v1_modifiers(k, 1u << 2, 0, 0, 0);  // Control's bit in any xkb keymap
        if (ctrl && fakeKeys) key(t += 20, KEY_LEFTCTRL, true);
        key(t += 20, code, true);
        key(t += 20, code, false);
        if (ctrl && k) zwp_virtual_keyboard_v1_modifiers(k, 0, 0, 0, 0);
        if (ctrl && fakeKeys) key(t += 20, KEY_LEFTCTRL, false);
        wl_display_roundtrip(d);
        usleep(200000);
    }
    if (k) zwp_virtual_keyboard_v1_destroy(k);
    wl_display_roundtrip(d);
    return 0;
}

struct Window {
    wl_surface* surface = nullptr;
    wl_buffer* buffer = nullptr;
    uint32_t colour = 0;
    Globals* g = nullptr;
    bool shown = false;
    double x = 0, y = 0;
};

wl_buffer* fill(wl_shm* shm, int w, int h, uint32_t colour) {
    const size_t size = size_t(w) * size_t(h) * 4;
    const int fd = memfd_create("window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(size)) != 0) return nullptr;
    auto* px = static_cast<uint32_t*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    for (size_t i = 0; i < size / 4; ++i) px[i] = colour;
    munmap(px, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(size));
    wl_buffer* b = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return b;
}

int window(wl_display* d, Globals& g, uint32_t colour, bool fullscreen) {
    if (!g.wm || !g.compositor || !g.shm || !g.seat) {
        std::fprintf(stderr, "no xdg shell\n");
        return 1;
    }
    static Window w;
    w.colour = colour;
    w.g = &g;
    static const xdg_wm_base_listener wmListener = {[](void*, xdg_wm_base* wm, uint32_t s) { xdg_wm_base_pong(wm, s); }};
    xdg_wm_base_add_listener(g.wm, &wmListener, nullptr);
    w.surface = wl_compositor_create_surface(g.compositor);
    xdg_surface* xs = xdg_wm_base_get_xdg_surface(g.wm, w.surface);
    xdg_toplevel* top = xdg_surface_get_toplevel(xs);
    // Its colour in its title: window rules tell two windows apart by it.
    const std::string title = "backdrop " + std::to_string(colour >> 16) + ' ' + std::to_string((colour >> 8) & 0xff) +
                              ' ' + std::to_string(colour & 0xff);
    xdg_toplevel_set_title(top, title.c_str());
    // Over the whole output: sway tiles it so, KWin needs the asking.
    if (fullscreen)
        xdg_toplevel_set_fullscreen(top, nullptr);
    else
        xdg_toplevel_set_maximized(top);
    static int pendingW = 0, pendingH = 0;
    static const xdg_toplevel_listener topListener = {
        [](void*, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
            pendingW = width;
            pendingH = height;
        },
        [](void*, xdg_toplevel*) { std::exit(0); }, nullptr, nullptr};  // later events: not at version 1
    xdg_toplevel_add_listener(top, &topListener, nullptr);
    static const xdg_surface_listener sListener = {[](void*, xdg_surface* s, uint32_t serial) {
        xdg_surface_ack_configure(s, serial);
        const int width = pendingW > 0 ? pendingW : w.g->width, height = pendingH > 0 ? pendingH : w.g->height;
        if (w.buffer) wl_buffer_destroy(w.buffer);
        w.buffer = fill(w.g->shm, width, height, w.colour);
        wl_surface_attach(w.surface, w.buffer, 0, 0);
        wl_surface_damage_buffer(w.surface, 0, 0, width, height);
        wl_surface_commit(w.surface);
        if (!w.shown) {
            w.shown = true;
            std::printf("ready %d %d\n", width, height);
            std::fflush(stdout);
        }
    }};
    xdg_surface_add_listener(xs, &sListener, nullptr);
    // Headless, the seat has a pointer only once a device exists: this one
    // stays while the window does, so the seat keeps it between clicks (KWin's
    // fake input device lives as long as our binding).
    const auto device = Pointer::open(g);
    wl_display_roundtrip(d);
    wl_pointer* pointer = wl_seat_get_pointer(g.seat);
    // Filled by name: the listener gains members as libwayland grows.
    static const wl_pointer_listener pListener = [] {
        wl_pointer_listener l{};
        l.enter = [](void*, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
            w.x = wl_fixed_to_double(x);
            w.y = wl_fixed_to_double(y);
        };
        l.leave = [](void*, wl_pointer*, uint32_t, wl_surface*) {};
        l.motion = [](void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
            w.x = wl_fixed_to_double(x);
            w.y = wl_fixed_to_double(y);
        };
        l.button = [](void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
            if (state != WL_POINTER_BUTTON_STATE_PRESSED) return;
            std::printf("press %d %d\n", int(w.x), int(w.y));
            std::fflush(stdout);
        };
        l.axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {};
        return l;  // later events: not at version 1
    }();
    wl_pointer_add_listener(pointer, &pListener, nullptr);
    wl_surface_commit(w.surface);
    // Lines on stdin change the state: "full" or "normal" (maximized).
    bool input = true;
    std::string line;
    for (;;) {
        wl_display_dispatch_pending(d);
        wl_display_flush(d);
        pollfd fds[2] = {{wl_display_get_fd(d), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (poll(fds, input ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        if ((fds[0].revents & (POLLERR | POLLHUP)) || ((fds[0].revents & POLLIN) && wl_display_dispatch(d) < 0))
            return 0;
        if (!input || !(fds[1].revents & (POLLIN | POLLHUP))) continue;
        char c = 0;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n <= 0) {
            input = false;
            continue;
        }
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line == "full") xdg_toplevel_set_fullscreen(top, nullptr);
        if (line == "normal") {
            xdg_toplevel_unset_fullscreen(top);
            xdg_toplevel_set_maximized(top);
        }
        std::printf("done %s\n", line.c_str());
        std::fflush(stdout);
        line.clear();
    }
}

// A binary PPM (P6, 8 bits) as grim writes it.
int band(const char* file, int r, int g, int b, double scale) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    if (magic != "P6" || w <= 0 || h <= 0 || max != 255) {
        std::fprintf(stderr, "not a PPM: %s\n", file);
        return 1;
    }
    std::vector<unsigned char> px(size_t(w) * size_t(h) * 3);
    in.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
    auto at = [&](int x, int y) { return &px[(size_t(y) * size_t(w) + size_t(x)) * 3]; };
    auto background = [&](int x, int y) {
        const unsigned char* p = at(x, y);
        return std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) <= 6;
    };
    auto same = [&](int x1, int x2, int y) { return std::memcmp(at(x1, y), at(x2, y), 3) == 0; };
    long n = 0, edges = 0, sharp = 0;
    int top = h, left = w, right = -1, tallest = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (background(x, y)) continue;
            ++n;
            if (y < top) tallest = x;
            top = std::min(top, y);
            left = std::min(left, x);
            right = std::max(right, x);
            // Where a drawing meets the background along a row: sprite pixels
            // are whole points, so a sharp edge starts a run of one colour at
            // least three device pixels long; one blurred by scaling starts
            // with a blend.
            if (x >= 1 && x + 2 < w && background(x - 1, y)) {
                ++edges;
                if (same(x, x + 1, y) && same(x, x + 2, y)) ++sharp;
            }
            if (x >= 2 && x + 1 < w && background(x + 1, y)) {
                ++edges;
                if (same(x, x - 1, y) && same(x, x - 2, y)) ++sharp;
            }
        }
    // "at": the middle of the tallest thing drawn (a pet, not the ball lying by
    // it), the columns with something drawn on either side of the topmost pixel.
    int from = tallest, to = tallest;
    if (tallest >= 0) {
        auto drawn = [&](int x) {
            for (int y = 0; y < h; ++y)
                if (!background(x, y)) return true;
            return false;
        };
        while (from > 0 && drawn(from - 1)) --from;
        while (to + 1 < w && drawn(to + 1)) ++to;
    }
    // Slivers: one pixel wide between background on both sides, at least
    // four rows high. No sprite has them (its pixels are whole points, two
    // device pixels at least); a column the compositor never repainted after
    // a pet moved on does.
    long slivers = 0;
    for (int x = 1; x + 1 < w; ++x) {
        int run = 0;
        for (int y = 0; y <= h; ++y) {
            if (y < h && !background(x, y) && background(x - 1, y) && background(x + 1, y)) {
                ++run;
                continue;
            }
            if (run >= 4) ++slivers;
            run = 0;
        }
    }
    // Rows and columns in points: grim shoots at the output's scale.
    std::printf("pixels %ld top %d left %d right %d at %d edges %ld sharp %ld slivers %ld\n", n, int(top / scale),
                int(left / scale), int(right / scale), int((from + to) / 2 / scale), edges, sharp, slivers);
    return 0;
}

#ifdef HAVE_FAKE_INPUT
int configurationEvent(const void*, void* target, uint32_t opcode, const wl_message*, wl_argument*) {
    auto* outcome = static_cast<int*>(wl_proxy_get_user_data(static_cast<wl_proxy*>(target)));
    *outcome = int(opcode) == eventOpcode(kde_output_configuration_v2_interface, "applied") ? 0 : 1;
    return 0;
}

int configureOutput(wl_display* d, Globals& g, const std::string& name, const std::vector<std::string>& changes) {
    if (!g.outputManagement || g.outputDevices.empty()) {
        std::fprintf(stderr, "the compositor offers no KWin output management\n");
        return 1;
    }
    wl_display_roundtrip(d);
    kde_output_device_v2* device = nullptr;
    for (const auto& known : g.outputDevices)
        if (known->name == name) device = known->device;
    if (!device) {
        std::fprintf(stderr, "no output named %s\n", name.c_str());
        return 1;
    }
    kde_output_configuration_v2* config = kde_output_management_v2_create_configuration(g.outputManagement);
    for (size_t i = 0; i < changes.size(); ++i) {
        const std::string& c = changes[i];
        if (c == "enable" || c == "disable") {
            kde_output_configuration_v2_enable(config, device, c == "enable");
        } else if (c == "scale" && i + 1 < changes.size()) {
            kde_output_configuration_v2_scale(config, device, wl_fixed_from_double(std::atof(changes[++i].c_str())));
        } else if (c == "position" && i + 2 < changes.size()) {
            kde_output_configuration_v2_position(config, device, std::atoi(changes[i + 1].c_str()),
                                                 std::atoi(changes[i + 2].c_str()));
            i += 2;
        } else {
            std::fprintf(stderr, "unknown output change %s\n", c.c_str());
            return 2;
        }
    }
    int outcome = -1;
    wl_proxy_add_dispatcher(reinterpret_cast<wl_proxy*>(config), configurationEvent, nullptr, &outcome);
    kde_output_configuration_v2_apply(config);
    while (outcome < 0 && wl_display_dispatch(d) >= 0) {
    }
    if (outcome != 0) std::fprintf(stderr, "KWin did not apply the change to %s\n", name.c_str());
    return outcome == 0 ? 0 : 1;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "band" && argc >= 6)
        return band(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                    argc > 6 ? std::max(1.0, std::atof(argv[6])) : 1.0);
    if (mode == "has-fake-input") {
#ifdef HAVE_FAKE_INPUT
        return 0;
#else
        return 1;
#endif
    }
    wl_display* d = wl_display_connect(nullptr);
    if (!d) {
        std::fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    Globals g;
    wl_registry* registry = wl_display_get_registry(d);
    static const wl_registry_listener listener = {global, [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(registry, &listener, &g);
    wl_display_roundtrip(d);
    wl_display_roundtrip(d);
    if (g.xdgOutputs && g.output) {
        zxdg_output_v1* xo = zxdg_output_manager_v1_get_xdg_output(g.xdgOutputs, g.output);
        static const zxdg_output_v1_listener l = {
            [](void*, zxdg_output_v1*, int32_t, int32_t) {},
            [](void* data, zxdg_output_v1*, int32_t w, int32_t h) {
                static_cast<Globals*>(data)->logicalW = w;
                static_cast<Globals*>(data)->logicalH = h;
            },
            [](void*, zxdg_output_v1*) {}, [](void*, zxdg_output_v1*, const char*) {},
            [](void*, zxdg_output_v1*, const char*) {}};
        zxdg_output_v1_add_listener(xo, &l, &g);
        wl_display_roundtrip(d);
    }
    // The layout in points, as the pointer moves over it: the compositor's
    // word where it gives one (a fractional scale rounds the output's up).
    if (g.logicalW > 0 && g.logicalH > 0) {
        g.width = g.logicalW;
        g.height = g.logicalH;
    } else {
        g.width /= g.scale;
        g.height /= g.scale;
    }
    if (mode == "pointer") return Pointer::open(g) ? 0 : 1;
    if (mode == "window" && argc >= 5)
        return window(d, g,
                      (uint32_t(std::atoi(argv[2])) << 16) | (uint32_t(std::atoi(argv[3])) << 8) |
                          uint32_t(std::atoi(argv[4])),
                      argc > 5 && std::string(argv[5]) == "fullscreen");
    if (mode == "click" && argc >= 4) {
        const uint32_t button = argc > 4 && std::string(argv[4]) == "right" ? BTN_RIGHT : BTN_LEFT;
        return click(d, g, std::atoi(argv[2]), std::atoi(argv[3]), button, argc > 5 ? std::atoi(argv[5]) : 1);
    }
    if (mode == "menukeys" && argc >= 4)
        return menuKeys(d, g, std::atoi(argv[2]), std::atoi(argv[3]), std::vector<std::string>(argv + 4, argv + argc));
#ifdef HAVE_FAKE_INPUT
    if (mode == "output" && argc >= 4)
        return configureOutput(d, g, argv[2], std::vector<std::string>(argv + 3, argv + argc));
#endif
    if (mode == "drag" && argc == 6)
        return drag(d, g, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    std::fprintf(stderr, "usage: wayland_client window <r> <g> <b> | click <x> <y> [left|right] [count] | "
                         "menukeys <x> <y> <key>... | band <file.ppm> <r> <g> <b> [scale] | pointer\n");
    return 2;
}
