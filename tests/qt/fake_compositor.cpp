#include "fake_compositor.h"

#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wayland-server.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include "fractional-scale-v1-server-protocol.h"
#include "viewporter-server-protocol.h"
#include "wlr-layer-shell-unstable-v1-server-protocol.h"
#include "xdg-shell-server-protocol.h"

namespace pawlane::test {

class FakeCompositor::Impl {
public:
    // One output global and the client's resources for it.
    struct OutputGlobal {
        Impl* impl = nullptr;
        int index = 0;
        int scale = 1;
        wl_global* global = nullptr;
        std::vector<wl_resource*> resources;
    };

    // A popup's surface: what it has pending, and which popup it is.
    struct PopupSurface {
        int popup = -1;
        bool configured = false;
        wl_resource* pendingBuffer = nullptr;
        int pendingScale = 1;
        std::optional<QSize> pendingDestination;
    };

    explicit Impl(const Options& options) : width_(options.width), keyboardOffered_(options.keyboard) {
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        clientFd_ = fds[1];
        display_ = wl_display_create();
        wl_display_init_shm(display_);
        wl_global_create(display_, &wl_compositor_interface, 4, this, bindCompositor);
        for (int i = 0; i < options.outputs; ++i) {
            auto output = std::make_unique<OutputGlobal>();
            output->impl = this;
            output->index = i;
            outputs_.push_back(std::move(output));
            outputs_.back()->global = wl_global_create(display_, &wl_output_interface, 4, outputs_.back().get(), bindOutput);
        }
        wl_global_create(display_, &zwlr_layer_shell_v1_interface, 3, this, bindLayerShell);
        wl_global_create(display_, &xdg_wm_base_interface, 2, this, bindWmBase);
        if (options.seat) wl_global_create(display_, &wl_seat_interface, 5, this, bindSeat);
        if (options.fractionalScale || options.viewporter)
            wl_global_create(display_, &wp_viewporter_interface, 1, this, bindViewporter);
        if (options.fractionalScale)
            wl_global_create(display_, &wp_fractional_scale_manager_v1_interface, 1, this, bindFractionalScale);
        client_ = wl_client_create(display_, fds[0]);
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        wl_event_loop_add_fd(wl_display_get_event_loop(display_), wake_, WL_EVENT_READABLE,
                             [](int fd, uint32_t, void* self) {
                                 uint64_t n;
                                 (void)!read(fd, &n, sizeof n);
                                 static_cast<Impl*>(self)->runTasks();
                                 return 0;
                             },
                             this);
        pauseFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        wl_event_loop_add_fd(wl_display_get_event_loop(display_), pauseFd_, WL_EVENT_READABLE,
                             [](int fd, uint32_t, void* self) {
                                 uint64_t n;
                                 (void)!read(fd, &n, sizeof n);
                                 auto& c = *static_cast<Impl*>(self);
                                 std::unique_lock lock(c.pauseMutex_);
                                 c.pausedNow_ = true;
                                 c.pauseChanged_.notify_all();
                                 c.pauseChanged_.wait(lock, [&c] { return !c.paused_; });
                                 c.pausedNow_ = false;
                                 return 0;
                             },
                             this);
        thread_ = std::thread([this] {
            while (!stop_) {
                wl_event_loop_dispatch(wl_display_get_event_loop(display_), 50);
                wl_display_flush_clients(display_);
            }
        });
    }
    ~Impl() {
        run([this] { stop_ = true; });
        thread_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
        close(wake_);
        close(pauseFd_);
        if (clientFd_ >= 0) close(clientFd_);
    }

    void pause() {
        std::unique_lock lock(pauseMutex_);
        paused_ = true;
        const uint64_t one = 1;
        (void)!write(pauseFd_, &one, sizeof one);
        pauseChanged_.wait(lock, [this] { return pausedNow_; });
    }
    void resume() {
        std::lock_guard lock(pauseMutex_);
        paused_ = false;
        pauseChanged_.notify_all();
    }

    // Runs `task` on the compositor's thread and waits until its events went out.
    void run(std::function<void()> task) {
        std::unique_lock lock(mutex_);
        tasks_.push_back(std::move(task));
        const uint64_t one = 1;
        (void)!write(wake_, &one, sizeof one);
        done_.wait(lock, [this] { return tasks_.empty(); });
    }
    void runTasks() {
        std::unique_lock lock(mutex_);
        for (auto& task : tasks_) task();
        tasks_.clear();
        wl_display_flush_clients(display_);
        done_.notify_all();
    }

    static void bindCompositor(wl_client* client, void* data, uint32_t version, uint32_t id) {
        // Newer headers declare requests past the version offered here (4): never sent.
        static const struct wl_compositor_interface impl = {
            .create_surface = createSurface,
            .create_region = createRegion,
#ifdef WL_COMPOSITOR_RELEASE_SINCE_VERSION
            .release = [](wl_client*, wl_resource* r) { wl_resource_destroy(r); },
#endif
        };
        wl_resource_set_implementation(wl_resource_create(client, &wl_compositor_interface, int(version), id), &impl,
                                       data, nullptr);
    }
    static void bindOutput(wl_client* client, void* data, uint32_t version, uint32_t id) {
        auto* out = static_cast<OutputGlobal*>(data);
        wl_resource* r = wl_resource_create(client, &wl_output_interface, int(version), id);
        static const struct wl_output_interface impl = {[](wl_client*, wl_resource* res) { wl_resource_destroy(res); }};
        wl_resource_set_implementation(r, &impl, out, [](wl_resource* res) {
            auto& list = static_cast<OutputGlobal*>(wl_resource_get_user_data(res))->resources;
            list.erase(std::remove(list.begin(), list.end(), res), list.end());
        });
        out->resources.push_back(r);
        // Named as compositors name their connectors, by index.
        if (version >= WL_OUTPUT_NAME_SINCE_VERSION) wl_output_send_name(r, ("OUT-" + std::to_string(out->index)).c_str());
        wl_output_send_scale(r, out->scale);
        wl_output_send_done(r);
    }
    static void bindSeat(wl_client* client, void* data, uint32_t version, uint32_t id) {
        static const struct wl_seat_interface impl = {
            .get_pointer =
                [](wl_client* client, wl_resource* seat, uint32_t id) {
                    static const struct wl_pointer_interface pointerImpl = {
                        .set_cursor = [](wl_client*, wl_resource*, uint32_t, wl_resource*, int32_t, int32_t) {},
                        .release = destroyResource};
                    Impl& c = of(seat);
                    c.pointer_ = wl_resource_create(client, &wl_pointer_interface, wl_resource_get_version(seat), id);
                    wl_resource_set_implementation(c.pointer_, &pointerImpl, &c,
                                                   [](wl_resource* r) { of(r).pointer_ = nullptr; });
                },
            .get_keyboard =
                [](wl_client* client, wl_resource* seat, uint32_t id) {
                    static const struct wl_keyboard_interface keyboardImpl = {.release = destroyResource};
                    Impl& c = of(seat);
                    if (!c.keyboardOffered_) {
                        // As compositors answer it: the client is cut off.
                        wl_resource_post_error(seat, WL_SEAT_ERROR_MISSING_CAPABILITY, "no keyboard on this seat");
                        return;
                    }
                    c.keyboard_ = wl_resource_create(client, &wl_keyboard_interface, wl_resource_get_version(seat), id);
                    wl_resource_set_implementation(c.keyboard_, &keyboardImpl, &c,
                                                   [](wl_resource* r) { of(r).keyboard_ = nullptr; });
                    const int fd = memfd_create("keymap", MFD_CLOEXEC);
                    const std::string& keymap = c.keymap_;
                    if (keymap.empty() || write(fd, keymap.c_str(), keymap.size() + 1) != ssize_t(keymap.size() + 1))
                        wl_keyboard_send_keymap(c.keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_NO_KEYMAP, fd, 0);
                    else
                        wl_keyboard_send_keymap(c.keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                                uint32_t(keymap.size() + 1));
                    close(fd);
                },
            .get_touch = [](wl_client*, wl_resource*, uint32_t) {},
            .release = destroyResource};
        wl_resource* r = wl_resource_create(client, &wl_seat_interface, int(version), id);
        wl_resource_set_implementation(r, &impl, data, nullptr);
        wl_seat_send_capabilities(r, WL_SEAT_CAPABILITY_POINTER |
                                         (of(r).keyboardOffered_ ? WL_SEAT_CAPABILITY_KEYBOARD : 0));
    }
    static void bindViewporter(wl_client* client, void* data, uint32_t version, uint32_t id) {
        static const struct wp_viewporter_interface impl = {
            .destroy = destroyResource,
            .get_viewport =
                [](wl_client* client, wl_resource* r, uint32_t id, wl_resource* surface) {
                    static const struct wp_viewport_interface viewportImpl = {
                        .destroy = destroyResource,
                        .set_source = [](wl_client*, wl_resource*, wl_fixed_t, wl_fixed_t, wl_fixed_t, wl_fixed_t) {},
                        .set_destination =
                            [](wl_client*, wl_resource* r, int32_t w, int32_t h) {
                                Impl& c = of(r);
                                const auto on = c.viewportSurfaces_.find(r);
                                if (on == c.viewportSurfaces_.end()) return;
                                if (PopupSurface* popup = c.popupSurface(on->second))
                                    popup->pendingDestination = QSize(w, h);
                                else if (on->second == c.surface_)
                                    c.pendingDestination_ = QSize(w, h);
                            }};
                    wl_resource* v = wl_resource_create(client, &wp_viewport_interface, 1, id);
                    wl_resource_set_implementation(v, &viewportImpl, wl_resource_get_user_data(r),
                                                   [](wl_resource* res) { of(res).viewportSurfaces_.erase(res); });
                    of(r).viewportSurfaces_[v] = surface;
                }};
        wl_resource_set_implementation(wl_resource_create(client, &wp_viewporter_interface, int(version), id), &impl,
                                       data, nullptr);
    }
    static void bindFractionalScale(wl_client* client, void* data, uint32_t version, uint32_t id) {
        static const struct wp_fractional_scale_manager_v1_interface impl = {
            .destroy = destroyResource,
            .get_fractional_scale =
                [](wl_client* client, wl_resource* r, uint32_t id, wl_resource*) {
                    static const struct wp_fractional_scale_v1_interface scaleImpl = {.destroy = destroyResource};
                    Impl& c = of(r);
                    c.fractional_ = wl_resource_create(client, &wp_fractional_scale_v1_interface, 1, id);
                    wl_resource_set_implementation(c.fractional_, &scaleImpl, &c, [](wl_resource* res) {
                        if (of(res).fractional_ == res) of(res).fractional_ = nullptr;
                    });
                }};
        wl_resource_set_implementation(
            wl_resource_create(client, &wp_fractional_scale_manager_v1_interface, int(version), id), &impl, data,
            nullptr);
    }
    static void bindLayerShell(wl_client* client, void* data, uint32_t version, uint32_t id) {
        static const struct zwlr_layer_shell_v1_interface impl = {getLayerSurface, destroyResource};
        wl_resource_set_implementation(wl_resource_create(client, &zwlr_layer_shell_v1_interface, int(version), id),
                                       &impl, data, nullptr);
    }
    static void destroyResource(wl_client*, wl_resource* r) { wl_resource_destroy(r); }
    static Impl& of(wl_resource* r) { return *static_cast<Impl*>(wl_resource_get_user_data(r)); }

    static void createRegion(wl_client* client, wl_resource* compositor, uint32_t id) {
        static const struct wl_region_interface impl = {
            destroyResource,
            [](wl_client*, wl_resource* r, int32_t x, int32_t y, int32_t w, int32_t h) {
                *static_cast<QRegion*>(wl_resource_get_user_data(r)) += QRect(x, y, w, h);
            },
            [](wl_client*, wl_resource* r, int32_t x, int32_t y, int32_t w, int32_t h) {
                *static_cast<QRegion*>(wl_resource_get_user_data(r)) -= QRect(x, y, w, h);
            }};
        wl_resource* r = wl_resource_create(client, &wl_region_interface, wl_resource_get_version(compositor), id);
        wl_resource_set_implementation(r, &impl, new QRegion, [](wl_resource* res) {
            delete static_cast<QRegion*>(wl_resource_get_user_data(res));
        });
    }

    static void createSurface(wl_client* client, wl_resource* compositor, uint32_t id) {
        static const struct wl_surface_interface impl = {
            .destroy = destroyResource,
            .attach =
                [](wl_client*, wl_resource* r, wl_resource* buffer, int32_t, int32_t) {
                    Impl& c = of(r);
                    if (PopupSurface* popup = c.popupSurface(r)) {
                        popup->pendingBuffer = buffer;
                        return;
                    }
                    c.pending_.buffer = buffer ? int(wl_resource_get_id(buffer)) : 0;
                    c.pendingBuffer_ = buffer;
                },
            .damage = [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
            .frame =
                [](wl_client* client, wl_resource* r, uint32_t id) {
                    Impl& c = of(r);
                    c.callbacks_.push_back(wl_resource_create(client, &wl_callback_interface, 1, id));
                    wl_resource_set_implementation(c.callbacks_.back(), nullptr, nullptr, nullptr);
                    c.pending_.frameAsked = true;
                },
            .set_opaque_region = [](wl_client*, wl_resource*, wl_resource*) {},
            .set_input_region =
                [](wl_client*, wl_resource* r, wl_resource* region) {
                    of(r).pending_.input =
                        region ? *static_cast<QRegion*>(wl_resource_get_user_data(region)) : QRegion(0, 0, 1 << 20, 1 << 20);
                },
            .commit =
                [](wl_client*, wl_resource* r) {
                    if (PopupSurface* popup = of(r).popupSurface(r))
                        of(r).commitPopup(*popup);
                    else
                        of(r).commit(r);
                },
            .set_buffer_transform = [](wl_client*, wl_resource*, int32_t) {},
            .set_buffer_scale =
                [](wl_client*, wl_resource* r, int32_t scale) {
                    if (PopupSurface* popup = of(r).popupSurface(r))
                        popup->pendingScale = scale;
                    else
                        of(r).pending_.scale = scale;
                },
            .damage_buffer =
                [](wl_client*, wl_resource* r, int32_t x, int32_t y, int32_t w, int32_t h) {
                    if (!of(r).popupSurface(r)) of(r).pending_.damage.push_back(QRect(x, y, w, h));
                },
            .offset = [](wl_client*, wl_resource*, int32_t, int32_t) {},
#ifdef WL_SURFACE_GET_RELEASE_SINCE_VERSION
            .get_release = [](wl_client*, wl_resource*, uint32_t) {},
#endif
        };
        wl_resource* r = wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(compositor), id);
        wl_resource_set_implementation(r, &impl, wl_resource_get_user_data(compositor), [](wl_resource* res) {
            Impl& c = of(res);
            if (c.surface_ == res) c.surface_ = nullptr;
            {
                std::lock_guard lock(c.recorded_);
                c.layerOutputs_.erase(res);
            }
            if (c.pointerFocus_ == res) c.pointerFocus_ = nullptr;
            c.popupSurfaces_.erase(res);
            std::replace(c.popupWlSurfaces_.begin(), c.popupWlSurfaces_.end(), res, static_cast<wl_resource*>(nullptr));
        });
    }

    PopupSurface* popupSurface(wl_resource* surface) {
        const auto it = popupSurfaces_.find(surface);
        return it == popupSurfaces_.end() ? nullptr : &it->second;
    }

    // xdg-shell: positioners are recorded, popups configured at their anchor point.
    static Popup& positioner(wl_resource* r) { return *static_cast<Popup*>(wl_resource_get_user_data(r)); }
    static void bindWmBase(wl_client* client, void* data, uint32_t version, uint32_t id) {
        static const struct xdg_positioner_interface positionerImpl = {
            .destroy = destroyResource,
            .set_size = [](wl_client*, wl_resource* r, int32_t w, int32_t h) { positioner(r).size = QSize(w, h); },
            .set_anchor_rect = [](wl_client*, wl_resource* r, int32_t x, int32_t y, int32_t w,
                                  int32_t h) { positioner(r).anchorRect = QRect(x, y, w, h); },
            .set_anchor = [](wl_client*, wl_resource* r, uint32_t a) { positioner(r).anchor = a; },
            .set_gravity = [](wl_client*, wl_resource* r, uint32_t g) { positioner(r).gravity = g; },
            .set_constraint_adjustment = [](wl_client*, wl_resource* r, uint32_t c) { positioner(r).constraints = c; },
            .set_offset = [](wl_client*, wl_resource* r, int32_t x, int32_t y) { positioner(r).offset = QPoint(x, y); },
            .set_reactive = [](wl_client*, wl_resource*) {},
            .set_parent_size = [](wl_client*, wl_resource*, int32_t, int32_t) {},
            .set_parent_configure = [](wl_client*, wl_resource*, uint32_t) {},
        };
        static const struct xdg_surface_interface xdgSurfaceImpl = {
            .destroy = destroyResource,
            .get_toplevel = [](wl_client*, wl_resource*, uint32_t) {},
            .get_popup = getPopup,
            .set_window_geometry = [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
            .ack_configure = [](wl_client*, wl_resource*, uint32_t) {},
        };
        static const struct xdg_wm_base_interface impl = {
            .destroy = destroyResource,
            .create_positioner =
                [](wl_client* client, wl_resource* base, uint32_t id) {
                    wl_resource* r = wl_resource_create(client, &xdg_positioner_interface, wl_resource_get_version(base), id);
                    wl_resource_set_implementation(r, &positionerImpl, new Popup,
                                                   [](wl_resource* res) { delete &positioner(res); });
                },
            .get_xdg_surface =
                [](wl_client* client, wl_resource* base, uint32_t id, wl_resource* surface) {
                    Impl& c = of(base);
                    wl_resource* r = wl_resource_create(client, &xdg_surface_interface, wl_resource_get_version(base), id);
                    wl_resource_set_implementation(r, &xdgSurfaceImpl, &c, nullptr);
                    c.xdgSurfaces_[r] = surface;
                    c.popupSurfaces_[surface] = PopupSurface{};
                },
            .pong = [](wl_client*, wl_resource*, uint32_t) {},
        };
        wl_resource_set_implementation(wl_resource_create(client, &xdg_wm_base_interface, int(version), id), &impl,
                                       data, nullptr);
    }
    static void getPopup(wl_client* client, wl_resource* xdg, uint32_t id, wl_resource* parent, wl_resource* asked) {
        static const struct xdg_popup_interface impl = {
            .destroy =
                [](wl_client*, wl_resource* r) {
                    Impl& c = of(r);
                    const size_t index = c.popupIndex(r);
                    c.popupResources_[index] = nullptr;
                    {
                        std::lock_guard lock(c.recorded_);
                        c.popups_[index].destroyed = true;
                    }
                    wl_resource_destroy(r);
                },
            .grab =
                [](wl_client*, wl_resource* r, wl_resource*, uint32_t serial) {
                    Impl& c = of(r);
                    std::lock_guard lock(c.recorded_);
                    c.popups_[c.popupIndex(r)].grabSerial = serial;
                },
            .reposition = [](wl_client*, wl_resource*, wl_resource*, uint32_t) {},
        };
        Impl& c = of(xdg);
        Popup popup = positioner(asked);
        if (parent) popup.parent = c.popupSurfaces_.at(c.xdgSurfaces_.at(parent)).popup;
        wl_resource* r = wl_resource_create(client, &xdg_popup_interface, wl_resource_get_version(xdg), id);
        wl_resource_set_implementation(r, &impl, &c, nullptr);
        wl_resource* surface = c.xdgSurfaces_.at(xdg);
        std::lock_guard lock(c.recorded_);
        c.popupSurfaces_.at(surface).popup = int(c.popups_.size());
        c.popups_.push_back(popup);
        c.popupResources_.push_back(r);
        c.popupXdg_.push_back(xdg);
        c.popupWlSurfaces_.push_back(surface);
    }
    size_t popupIndex(wl_resource* popup) const {
        return size_t(std::find(popupResources_.begin(), popupResources_.end(), popup) - popupResources_.begin());
    }

    void commitPopup(PopupSurface& s) {
        if (s.popup < 0) return;
        const size_t index = size_t(s.popup);
        wl_resource* popup = popupResources_[index];
        if (popup && !s.configured) {
            s.configured = true;
            Popup asked;
            {
                std::lock_guard lock(recorded_);
                asked = popups_[index];
            }
            const QRect a = asked.anchorRect;
            xdg_popup_send_configure(popup, a.x() + asked.offset.x(), a.y() + asked.offset.y() - asked.size.height(),
                                     asked.size.width(), asked.size.height());
            xdg_surface_send_configure(popupXdg_[index], ++serial_);
        }
        if (s.pendingBuffer) {
            const QImage pixels = bufferPixels(s.pendingBuffer);
            {
                std::lock_guard lock(recorded_);
                popups_[index].pixels = pixels;
                popups_[index].scale = s.pendingScale;
                if (s.pendingDestination) popups_[index].destination = *s.pendingDestination;
            }
            if (holdPopupBuffers_)
                attached_.push_back(wl_resource_get_id(s.pendingBuffer));
            else
                wl_buffer_send_release(s.pendingBuffer);
        }
        s.pendingBuffer = nullptr;
    }

    static QImage bufferPixels(wl_resource* buffer) {
        wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
        if (!shm) return {};
        wl_shm_buffer_begin_access(shm);
        QImage pixels = QImage(static_cast<const uchar*>(wl_shm_buffer_get_data(shm)), wl_shm_buffer_get_width(shm),
                               wl_shm_buffer_get_height(shm), wl_shm_buffer_get_stride(shm),
                               QImage::Format_ARGB32_Premultiplied)
                            .copy();
        wl_shm_buffer_end_access(shm);
        return pixels;
    }

    // The pointer onto `surface`, leaving the one it was on.
    void enter(wl_resource* surface, double x, double y) {
        if (!pointer_ || !surface) return;
        if (pointerFocus_ && pointerFocus_ != surface) {
            wl_pointer_send_leave(pointer_, ++pointerSerial_, pointerFocus_);
            wl_pointer_send_frame(pointer_);
        }
        pointerFocus_ = surface;
        wl_pointer_send_enter(pointer_, ++pointerSerial_, surface, wl_fixed_from_double(x), wl_fixed_from_double(y));
        wl_pointer_send_frame(pointer_);
    }

    static void getLayerSurface(wl_client* client, wl_resource* shell, uint32_t id, wl_resource* surface,
                                wl_resource* output, uint32_t, const char*) {
        static const struct zwlr_layer_surface_v1_interface impl = {
            .set_size = [](wl_client*, wl_resource* r, uint32_t, uint32_t h) { of(r).height_ = int(h); },
            .set_anchor = [](wl_client*, wl_resource*, uint32_t) {},
            .set_exclusive_zone = [](wl_client*, wl_resource*, int32_t) {},
            .set_margin = [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
            .set_keyboard_interactivity = [](wl_client*, wl_resource*, uint32_t) {},
            .get_popup =
                [](wl_client*, wl_resource* r, wl_resource* popup) {
                    Impl& c = of(r);
                    std::lock_guard lock(c.recorded_);
                    c.popups_[c.popupIndex(popup)].onLayer = true;
                },
            .ack_configure = [](wl_client*, wl_resource*, uint32_t) {},
            .destroy = [](wl_client*, wl_resource* r) {
                if (of(r).layer_ == r) of(r).layer_ = nullptr;
                std::erase_if(of(r).layers_, [r](const auto& entry) { return entry.second == r; });
                wl_resource_destroy(r);
            },
            .set_layer = [](wl_client*, wl_resource*, uint32_t) {},
        };
        Impl& c = of(shell);
        c.layer_ = wl_resource_create(client, &zwlr_layer_surface_v1_interface, wl_resource_get_version(shell), id);
        wl_resource_set_implementation(c.layer_, &impl, &c, nullptr);
        c.configured_ = false;
        c.surface_ = surface;
        c.layerOutput_ = output ? static_cast<OutputGlobal*>(wl_resource_get_user_data(output))->index : -1;
        {
            std::lock_guard lock(c.recorded_);
            c.layerOutputs_[surface] = c.layerOutput_;
        }
        c.layers_[surface] = c.layer_;
        c.destination_ = QSize();
    }

    void commit(wl_resource* surface) {
        if (layer_ && !configured_) {
            configured_ = true;
            zwlr_layer_surface_v1_send_configure(layer_, ++serial_, uint32_t(width_), uint32_t(height_));
        }
        if (pendingBuffer_) {
            pending_.pixels = bufferPixels(pendingBuffer_);
            attached_.push_back(wl_resource_get_id(pendingBuffer_));
            std::lock_guard lock(recorded_);
            buffers_.insert(pending_.buffer);
        }
        if (pendingDestination_) destination_ = *pendingDestination_;
        pendingDestination_.reset();
        pending_.destination = destination_;
        std::lock_guard lock(recorded_);
        const auto on = layerOutputs_.find(surface);
        pending_.output = on == layerOutputs_.end() ? -1 : on->second;
        pending_.surface = int(wl_resource_get_id(surface));
        commits_.push_back(std::move(pending_));
        pending_ = {};
        pendingBuffer_ = nullptr;
    }

    int width_;
    int height_ = 0;
    int clientFd_ = -1;
    wl_display* display_ = nullptr;
    wl_client* client_ = nullptr;
    int wake_ = -1;
    int pauseFd_ = -1;
    std::mutex pauseMutex_;
    std::condition_variable pauseChanged_;
    bool paused_ = false, pausedNow_ = false;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::function<void()>> tasks_;
    // The compositor's thread only, but for what the test reads under `recorded_`.
    wl_resource* layer_ = nullptr;
    bool configured_ = false;
    uint32_t serial_ = 0;
    Commit pending_;
    wl_resource* pendingBuffer_ = nullptr;
    std::vector<wl_resource*> callbacks_;
    std::vector<uint32_t> attached_;
    std::vector<std::unique_ptr<OutputGlobal>> outputs_;  // kept after removal: resources point at them
    wl_resource* surface_ = nullptr;  // the layer surface's
    int layerOutput_ = -1;
    // Every layer surface's wl_surface: its output (under `recorded_`) and its layer surface.
    std::map<wl_resource*, int> layerOutputs_;
    std::map<wl_resource*, wl_resource*> layers_;
    wl_resource* pointer_ = nullptr;
    wl_resource* fractional_ = nullptr;
    std::optional<QSize> pendingDestination_;
    QSize destination_;
    std::map<wl_resource*, wl_resource*> viewportSurfaces_;  // viewport to its surface
    uint32_t pointerSerial_ = 0;
    wl_resource* keyboard_ = nullptr;
    bool keyboardOffered_ = true;
    wl_resource* pointerFocus_ = nullptr;
    std::string keymap_;
    bool holdPopupBuffers_ = false;
    std::map<wl_resource*, PopupSurface> popupSurfaces_;  // by wl_surface
    std::map<wl_resource*, wl_resource*> xdgSurfaces_;    // xdg_surface -> wl_surface
    std::vector<wl_resource*> popupResources_;           // nullptr once destroyed
    std::vector<wl_resource*> popupXdg_;
    std::vector<wl_resource*> popupWlSurfaces_;
    mutable std::mutex recorded_;
    std::vector<Commit> commits_;
    std::set<int> buffers_;
    std::vector<Popup> popups_;
};

FakeCompositor::FakeCompositor(int width) : impl_(std::make_unique<Impl>(Options{.width = width})) {}
FakeCompositor::FakeCompositor(const Options& options) : impl_(std::make_unique<Impl>(options)) {}
FakeCompositor::~FakeCompositor() = default;

int FakeCompositor::takeClientFd() { return std::exchange(impl_->clientFd_, -1); }

std::vector<FakeCompositor::Commit> FakeCompositor::commits() const {
    std::lock_guard lock(impl_->recorded_);
    return impl_->commits_;
}

std::vector<int> FakeCompositor::layerOutputs() const {
    std::lock_guard lock(impl_->recorded_);
    std::vector<int> outputs;
    for (const auto& [surface, output] : impl_->layerOutputs_) outputs.push_back(output);
    std::sort(outputs.begin(), outputs.end());
    return outputs;
}

int FakeCompositor::buffersCreated() const {
    std::lock_guard lock(impl_->recorded_);
    return int(impl_->buffers_.size());
}

void FakeCompositor::sendFrameDone() {
    impl_->run([this] {
        for (wl_resource* cb : impl_->callbacks_) {
            wl_callback_send_done(cb, 0);
            wl_resource_destroy(cb);
        }
        impl_->callbacks_.clear();
    });
}

void FakeCompositor::releaseBuffers() {
    impl_->run([this] {
        // Only buffers the client still has.
        for (uint32_t id : impl_->attached_) {
            wl_resource* b = impl_->client_ ? wl_client_get_object(impl_->client_, id) : nullptr;
            if (b && std::string_view(wl_resource_get_class(b)) == "wl_buffer") wl_buffer_send_release(b);
        }
        impl_->attached_.clear();
    });
}

void FakeCompositor::setOutputScale(int output, int scale) {
    impl_->run([this, output, scale] {
        Impl::OutputGlobal& out = *impl_->outputs_.at(size_t(output));
        out.scale = scale;
        for (wl_resource* r : out.resources) {
            wl_output_send_scale(r, scale);
            wl_output_send_done(r);
        }
    });
}

void FakeCompositor::removeOutput(int output) {
    impl_->run([this, output] {
        Impl::OutputGlobal& out = *impl_->outputs_.at(size_t(output));
        std::vector<wl_resource*> closing;
        {
            std::lock_guard lock(impl_->recorded_);
            for (const auto& [surface, on] : impl_->layerOutputs_)
                if (on == output) closing.push_back(impl_->layers_[surface]);
        }
        for (wl_resource* layer : closing) zwlr_layer_surface_v1_send_closed(layer);
        wl_global_destroy(out.global);
        out.global = nullptr;
    });
}

void FakeCompositor::sendPreferredScale(int scale120) {
    impl_->run([this, scale120] {
        if (impl_->fractional_) wp_fractional_scale_v1_send_preferred_scale(impl_->fractional_, uint32_t(scale120));
    });
}

void FakeCompositor::pointerEnter(double x, double y) {
    impl_->run([this, x, y] {
        if (impl_->pointerFocus_ == impl_->surface_) impl_->pointerFocus_ = nullptr;  // entered again, as it was
        impl_->enter(impl_->surface_, x, y);
    });
}

void FakeCompositor::pointerMotion(double x, double y) {
    impl_->run([this, x, y] {
        if (!impl_->pointer_) return;
        wl_pointer_send_motion(impl_->pointer_, 0, wl_fixed_from_double(x), wl_fixed_from_double(y));
        wl_pointer_send_frame(impl_->pointer_);
    });
}

void FakeCompositor::pointerLeave() {
    impl_->run([this] {
        wl_resource* from = impl_->pointerFocus_ ? impl_->pointerFocus_ : impl_->surface_;
        if (!impl_->pointer_ || !from) return;
        wl_pointer_send_leave(impl_->pointer_, ++impl_->pointerSerial_, from);
        wl_pointer_send_frame(impl_->pointer_);
        impl_->pointerFocus_ = nullptr;
    });
}

std::vector<FakeCompositor::Popup> FakeCompositor::popups() const {
    std::lock_guard lock(impl_->recorded_);
    return impl_->popups_;
}

void FakeCompositor::pointerEnterPopup(int popup, double x, double y) {
    impl_->run([=, this] { impl_->enter(impl_->popupWlSurfaces_.at(size_t(popup)), x, y); });
}

uint32_t FakeCompositor::pointerButton(uint32_t button, bool pressed) {
    uint32_t serial = 0;
    impl_->run([&, this] {
        serial = ++impl_->pointerSerial_;
        if (!impl_->pointer_) return;
        wl_pointer_send_button(impl_->pointer_, serial, 0, button,
                               pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        wl_pointer_send_frame(impl_->pointer_);
    });
    return serial;
}

void FakeCompositor::setKeymap(const std::string& keymap) {
    impl_->run([=, this] { impl_->keymap_ = keymap; });
}

void FakeCompositor::modifiers(uint32_t depressed) {
    impl_->run([=, this] {
        if (impl_->keyboard_) wl_keyboard_send_modifiers(impl_->keyboard_, ++impl_->pointerSerial_, depressed, 0, 0, 0);
    });
}

void FakeCompositor::keyboardLeave(int popup) {
    impl_->run([=, this] {
        if (impl_->keyboard_)
            wl_keyboard_send_leave(impl_->keyboard_, ++impl_->pointerSerial_,
                                   impl_->popupWlSurfaces_.at(size_t(popup)));
    });
}

void FakeCompositor::key(uint32_t code, bool pressed) {
    impl_->run([=, this] {
        if (impl_->keyboard_)
            wl_keyboard_send_key(impl_->keyboard_, ++impl_->pointerSerial_, 0, code,
                                 pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    });
}

void FakeCompositor::sendPopupDone(int popup) {
    impl_->run([=, this] {
        if (wl_resource* r = impl_->popupResources_.at(size_t(popup))) xdg_popup_send_popup_done(r);
    });
}

void FakeCompositor::holdPopupBuffers() {
    impl_->run([this] { impl_->holdPopupBuffers_ = true; });
}

void FakeCompositor::pause() { impl_->pause(); }
void FakeCompositor::resume() { impl_->resume(); }

void FakeCompositor::disconnect() {
    impl_->run([this] {
        if (!impl_->client_) return;
        wl_client_destroy(impl_->client_);
        impl_->client_ = nullptr;
        impl_->layer_ = nullptr;
        impl_->surface_ = nullptr;
        impl_->pointer_ = nullptr;
        impl_->keyboard_ = nullptr;
        impl_->pointerFocus_ = nullptr;
        impl_->popupSurfaces_.clear();
        std::fill(impl_->popupResources_.begin(), impl_->popupResources_.end(), nullptr);
        impl_->fractional_ = nullptr;
        impl_->callbacks_.clear();
    });
}

void FakeCompositor::closeLayer() {
    impl_->run([this] {
        if (impl_->layer_) zwlr_layer_surface_v1_send_closed(impl_->layer_);
    });
}

}  // namespace pawlane::test
