// An ordinary application window for the window-manager tests:
//   wm_helper <r> <g> <b>
// A managed, focusable top-level window of one colour, nearly as large as the screen,
// that prints "ready <window id>" once mapped and "press <x> <y>" for each
// click. stdin lines:
//   activate     asks the window manager to activate (raise and focus) it
//   fullscreen   asks for the full-screen state
//   quit         leaves (so does the end of input)
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_connection_t* conn;
xcb_screen_t* screen;
xcb_window_t window;

xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

void toRoot(const char* type, std::uint32_t d0, std::uint32_t d1, std::uint32_t d2) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = window;
    m.type = atom(type);
    m.data.data32[0] = d0;
    m.data.data32[1] = d1;
    m.data.data32[2] = d2;
    xcb_send_event(conn, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: wm_helper <r> <g> <b>\n");
        return 2;
    }
    conn = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(conn)) return 3;
    screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    const std::uint32_t pixel = (std::uint32_t(std::atoi(argv[1])) << 16) | (std::uint32_t(std::atoi(argv[2])) << 8) |
                                std::uint32_t(std::atoi(argv[3]));
    window = xcb_generate_id(conn);
    const std::uint32_t values[] = {pixel, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    // A little smaller than the screen: some managers (KWin) take an
    // undecorated window of the screen's size for a full-screen one.
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, screen->root, 20, 10, screen->width_in_pixels - 40,
                      screen->height_in_pixels - 20, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const char title[] = "user window";
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    const char wmClass[] = "userwindow\0UserWindow";
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof wmClass, wmClass);
    const std::uint32_t hints[9] = {1, 1};  // InputHint: takes keyboard focus
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    const xcb_atom_t normal = atom("_NET_WM_WINDOW_TYPE_NORMAL");
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &normal);
    xcb_map_window(conn, window);
    xcb_flush(conn);

    bool ready = false;
    std::string pendingInput;
    pollfd fds[2] = {{0, POLLIN, 0}, {xcb_get_file_descriptor(conn), POLLIN, 0}};
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn)) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_BUTTON_PRESS) {
                auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
                say("press " + std::to_string(press->root_x) + " " + std::to_string(press->root_y));
            } else if (type == XCB_MAP_NOTIFY && !ready) {
                ready = true;
                say("ready " + std::to_string(window));
            }
            std::free(event);
        }
        if (xcb_connection_has_error(conn)) return 4;
        if (poll(fds, 2, 1000) < 0) return 5;
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t n = read(0, buffer, sizeof buffer);
            if (n <= 0) return 0;
            pendingInput.append(buffer, std::size_t(n));
            std::size_t end;
            while ((end = pendingInput.find('\n')) != std::string::npos) {
                const std::string line = pendingInput.substr(0, end);
                pendingInput.erase(0, end + 1);
                if (line == "quit") return 0;
                if (line == "activate") {
                    // Source 2: a pager acting for the user, which no manager refuses.
                    toRoot("_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME, 0);
                    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
                    xcb_configure_window(conn, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
                } else if (line == "fullscreen") {
                    toRoot("_NET_WM_STATE", 1, atom("_NET_WM_STATE_FULLSCREEN"), 0);
                }
                xcb_flush(conn);
                say("ok " + line);
            }
        }
    }
}
