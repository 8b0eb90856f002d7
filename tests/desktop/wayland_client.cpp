// A small Wayland client for the layer-shell strip's tests:
//   wayland_client window <r> <g> <b> [fullscreen]
//                                       an ordinary window of one colour that
//                                       prints "ready" when shown and
//                                       "press <x> <y>" for each click on it
//   wayland_client click <x> <y> [left|right] [count]
//                                       moves a virtual pointer there (layout
//                                       coordinates) and clicks
//   wayland_client menukeys <x> <y> <key>...
//                                       with a virtual keyboard on the seat,
//                                       right-clicks there, then types the
//                                       keys: up down left right enter esc,
//                                       ctrl+<letter>
//   wayland_client drag <x1> <y1> <x2> <y2>
//                                       presses there, moves in steps, releases
//   wayland_client band <file.ppm> <r> <g> <b> [scale]
//                                       prints "pixels <n> top <row> left <col>
//                                       right <col> at <col>" for the pixels of
//                                       another colour (rows and columns in
//                                       points; at: the middle of the tallest thing)
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#include "zwp-virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

struct Globals {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    xdg_wm_base* wm = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
    int width = 0, height = 0;  // the output's mode
    int scale = 1;
};

void outputMode(void* data, wl_output*, uint32_t, int32_t w, int32_t h, int32_t) {
    auto* g = static_cast<Globals*>(data);
    g->width = w;
    g->height = h;
}

void global(void* data, wl_registry* r, uint32_t name, const char* iface, uint32_t) {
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
    if (i == "wl_output" && g->width == 0) {
        auto* out = static_cast<wl_output*>(wl_registry_bind(r, name, &wl_output_interface, 2));
        static const wl_output_listener l = {
            [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {},
            outputMode, [](void*, wl_output*) {},
            [](void* data, wl_output*, int32_t scale) { static_cast<Globals*>(data)->scale = scale; },
            nullptr, nullptr};  // name and description: not at the version bound
        wl_output_add_listener(out, &l, g);
    }
}

int click(wl_display* d, Globals& g, int x, int y, uint32_t button, int count) {
    if (!g.pointers || g.width <= 0) {
        std::fprintf(stderr, "no virtual pointer or output\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* p = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
    uint32_t t = 1;
    zwlr_virtual_pointer_v1_motion_absolute(p, t, uint32_t(x), uint32_t(y), uint32_t(g.width), uint32_t(g.height));
    zwlr_virtual_pointer_v1_frame(p);
    wl_display_roundtrip(d);
    usleep(100000);
    for (int i = 0; i < count; ++i) {
        zwlr_virtual_pointer_v1_button(p, t += 20, button, WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(p);
        zwlr_virtual_pointer_v1_button(p, t += 20, button, WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(p);
        wl_display_roundtrip(d);
        usleep(30000);
    }
    // Away from the strip, so the next look finds no pointer over a pet.
    zwlr_virtual_pointer_v1_motion_absolute(p, t += 20, uint32_t(g.width / 2), 10, uint32_t(g.width),
                                            uint32_t(g.height));
    zwlr_virtual_pointer_v1_frame(p);
    zwlr_virtual_pointer_v1_destroy(p);
    wl_display_roundtrip(d);
    return 0;
}

int menuKeys(wl_display* d, Globals& g, int x, int y, const std::vector<std::string>& keys) {
    if (!g.keyboards || !g.seat) {
        std::fprintf(stderr, "no virtual keyboard\n");
        return 1;
    }
    // The compositor compiles the keymap, includes and all.
    static const char kKeymap[] =
        "xkb_keymap { xkb_keycodes { include \"evdev+aliases(qwerty)\" }; xkb_types { include \"complete\" }; "
        "xkb_compat { include \"complete\" }; xkb_symbols { include \"pc+us+inet(evdev)\" }; };";
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, kKeymap, sizeof kKeymap) != ssize_t(sizeof kKeymap)) return 1;
    zwp_virtual_keyboard_v1* k = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.keyboards, g.seat);
    zwp_virtual_keyboard_v1_keymap(k, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, sizeof kKeymap);
    close(fd);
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
    for (const std::string& key : keys) {
        uint32_t code = 0;
        for (const auto& named : kNamed)
            if (key == named.name) code = named.code;
        if (!code) {
            std::fprintf(stderr, "unknown key %s\n", key.c_str());
            return 2;
        }
        const bool ctrl = key.rfind("ctrl+", 0) == 0;
        if (ctrl) zwp_virtual_keyboard_v1_modifiers(k, 1u << 2, 0, 0, 0);  // Control's bit in any xkb keymap
        zwp_virtual_keyboard_v1_key(k, t += 20, code, WL_KEYBOARD_KEY_STATE_PRESSED);
        zwp_virtual_keyboard_v1_key(k, t += 20, code, WL_KEYBOARD_KEY_STATE_RELEASED);
        if (ctrl) zwp_virtual_keyboard_v1_modifiers(k, 0, 0, 0, 0);
        wl_display_roundtrip(d);
        usleep(200000);
    }
    zwp_virtual_keyboard_v1_destroy(k);
    wl_display_roundtrip(d);
    return 0;
}

int drag(wl_display* d, Globals& g, int x1, int y1, int x2, int y2) {
    if (!g.pointers || g.width <= 0) return 1;
    zwlr_virtual_pointer_v1* p = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
    uint32_t t = 1;
    auto move = [&](int x, int y) {
        zwlr_virtual_pointer_v1_motion_absolute(p, t += 16, uint32_t(x), uint32_t(y), uint32_t(g.width),
                                                uint32_t(g.height));
        zwlr_virtual_pointer_v1_frame(p);
        wl_display_roundtrip(d);
        usleep(16000);
    };
    move(x1, y1);
    usleep(100000);
    zwlr_virtual_pointer_v1_button(p, t += 16, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(p);
    wl_display_roundtrip(d);
    usleep(50000);
    constexpr int kSteps = 20;
    for (int i = 1; i <= kSteps; ++i) move(x1 + (x2 - x1) * i / kSteps, y1 + (y2 - y1) * i / kSteps);
    zwlr_virtual_pointer_v1_button(p, t += 16, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(p);
    move(g.width / 2, 10);
    zwlr_virtual_pointer_v1_destroy(p);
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
    xdg_toplevel_set_title(top, "backdrop");
    if (fullscreen) xdg_toplevel_set_fullscreen(top, nullptr);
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
    // stays while the window does, so the seat keeps it between clicks.
    if (g.pointers) zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
    wl_display_roundtrip(d);
    wl_pointer* pointer = wl_seat_get_pointer(g.seat);
    static const wl_pointer_listener pListener = {
        [](void*, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
            w.x = wl_fixed_to_double(x);
            w.y = wl_fixed_to_double(y);
        },
        [](void*, wl_pointer*, uint32_t, wl_surface*) {},
        [](void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
            w.x = wl_fixed_to_double(x);
            w.y = wl_fixed_to_double(y);
        },
        [](void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state) {
            if (state != WL_POINTER_BUTTON_STATE_PRESSED) return;
            std::printf("press %d %d\n", int(w.x), int(w.y));
            std::fflush(stdout);
        },
        [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
        nullptr, nullptr, nullptr, nullptr, nullptr};  // later events: not at version 1
    wl_pointer_add_listener(pointer, &pListener, nullptr);
    wl_surface_commit(w.surface);
    while (wl_display_dispatch(d) >= 0) {
    }
    return 0;
}

// A binary PPM (P6, 8 bits) as grim writes it.
int band(const char* file, int r, int g, int b, int scale) {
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
    long n = 0;
    int top = h, left = w, right = -1, tallest = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 3];
            if (std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) <= 6) continue;
            ++n;
            if (y < top) tallest = x;
            top = std::min(top, y);
            left = std::min(left, x);
            right = std::max(right, x);
        }
    // "at": the middle of the tallest thing drawn (a pet, not the ball lying by
    // it), the columns with something drawn on either side of the topmost pixel.
    int from = tallest, to = tallest;
    if (tallest >= 0) {
        auto drawn = [&](int x) {
            for (int y = 0; y < h; ++y) {
                const unsigned char* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 3];
                if (std::abs(p[0] - r) + std::abs(p[1] - g) + std::abs(p[2] - b) > 6) return true;
            }
            return false;
        };
        while (from > 0 && drawn(from - 1)) --from;
        while (to + 1 < w && drawn(to + 1)) ++to;
    }
    // Rows and columns in points: grim shoots at the output's scale.
    std::printf("pixels %ld top %d left %d right %d at %d\n", n, top / scale, left / scale, right / scale,
                (from + to) / 2 / scale);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "band" && argc >= 6)
        return band(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                    argc > 6 ? std::max(1, std::atoi(argv[6])) : 1);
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
    // The layout in points, as the pointer moves over it.
    g.width /= g.scale;
    g.height /= g.scale;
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
    if (mode == "drag" && argc == 6)
        return drag(d, g, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    std::fprintf(stderr, "usage: wayland_client window <r> <g> <b> | click <x> <y> [left|right] [count] | "
                         "menukeys <x> <y> <key>... | band <file.ppm> <r> <g> <b>\n");
    return 2;
}
