#include "fake_compositor.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wayland-server.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include "wlr-layer-shell-unstable-v1-server-protocol.h"

namespace pawlane::test {

class FakeCompositor::Impl {
public:
    explicit Impl(int width) : width_(width) {
        int fds[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        clientFd_ = fds[1];
        display_ = wl_display_create();
        wl_display_init_shm(display_);
        wl_global_create(display_, &wl_compositor_interface, 4, this, bindCompositor);
        wl_global_create(display_, &wl_output_interface, 2, this, bindOutput);
        wl_global_create(display_, &zwlr_layer_shell_v1_interface, 3, this, bindLayerShell);
        wl_client_create(display_, fds[0]);
        wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        wl_event_loop_add_fd(wl_display_get_event_loop(display_), wake_, WL_EVENT_READABLE,
                             [](int fd, uint32_t, void* self) {
                                 uint64_t n;
                                 (void)!read(fd, &n, sizeof n);
                                 static_cast<Impl*>(self)->runTasks();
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
        if (clientFd_ >= 0) close(clientFd_);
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
        static const struct wl_compositor_interface impl = {createSurface, createRegion};
        wl_resource_set_implementation(wl_resource_create(client, &wl_compositor_interface, int(version), id), &impl,
                                       data, nullptr);
    }
    static void bindOutput(wl_client* client, void*, uint32_t version, uint32_t id) {
        wl_resource* r = wl_resource_create(client, &wl_output_interface, int(version), id);
        wl_resource_set_implementation(r, nullptr, nullptr, nullptr);
        wl_output_send_scale(r, 1);
        wl_output_send_done(r);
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
            .commit = [](wl_client*, wl_resource* r) { of(r).commit(); },
            .set_buffer_transform = [](wl_client*, wl_resource*, int32_t) {},
            .set_buffer_scale = [](wl_client*, wl_resource* r, int32_t scale) { of(r).pending_.scale = scale; },
            .damage_buffer =
                [](wl_client*, wl_resource* r, int32_t x, int32_t y, int32_t w, int32_t h) {
                    of(r).pending_.damage.push_back(QRect(x, y, w, h));
                },
            .offset = [](wl_client*, wl_resource*, int32_t, int32_t) {},
        };
        wl_resource* r = wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(compositor), id);
        wl_resource_set_implementation(r, &impl, wl_resource_get_user_data(compositor), nullptr);
    }

    static void getLayerSurface(wl_client* client, wl_resource* shell, uint32_t id, wl_resource*, wl_resource*,
                                uint32_t, const char*) {
        static const struct zwlr_layer_surface_v1_interface impl = {
            .set_size = [](wl_client*, wl_resource* r, uint32_t, uint32_t h) { of(r).height_ = int(h); },
            .set_anchor = [](wl_client*, wl_resource*, uint32_t) {},
            .set_exclusive_zone = [](wl_client*, wl_resource*, int32_t) {},
            .set_margin = [](wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {},
            .set_keyboard_interactivity = [](wl_client*, wl_resource*, uint32_t) {},
            .get_popup = [](wl_client*, wl_resource*, wl_resource*) {},
            .ack_configure = [](wl_client*, wl_resource*, uint32_t) {},
            .destroy = [](wl_client*, wl_resource* r) {
                of(r).layer_ = nullptr;
                wl_resource_destroy(r);
            },
            .set_layer = [](wl_client*, wl_resource*, uint32_t) {},
        };
        Impl& c = of(shell);
        c.layer_ = wl_resource_create(client, &zwlr_layer_surface_v1_interface, wl_resource_get_version(shell), id);
        wl_resource_set_implementation(c.layer_, &impl, &c, nullptr);
        c.configured_ = false;
    }

    void commit() {
        if (layer_ && !configured_) {
            configured_ = true;
            zwlr_layer_surface_v1_send_configure(layer_, ++serial_, uint32_t(width_), uint32_t(height_));
        }
        if (pendingBuffer_) {
            if (wl_shm_buffer* shm = wl_shm_buffer_get(pendingBuffer_)) {
                wl_shm_buffer_begin_access(shm);
                pending_.pixels = QImage(static_cast<const uchar*>(wl_shm_buffer_get_data(shm)),
                                         wl_shm_buffer_get_width(shm), wl_shm_buffer_get_height(shm),
                                         wl_shm_buffer_get_stride(shm), QImage::Format_ARGB32_Premultiplied)
                                      .copy();
                wl_shm_buffer_end_access(shm);
            }
            attached_.push_back(wl_resource_get_id(pendingBuffer_));
            client_ = wl_resource_get_client(pendingBuffer_);
            std::lock_guard lock(recorded_);
            buffers_.insert(pending_.buffer);
        }
        std::lock_guard lock(recorded_);
        commits_.push_back(std::move(pending_));
        pending_ = {};
        pendingBuffer_ = nullptr;
    }

    int width_;
    int height_ = 0;
    int clientFd_ = -1;
    wl_display* display_ = nullptr;
    int wake_ = -1;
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
    wl_client* client_ = nullptr;
    mutable std::mutex recorded_;
    std::vector<Commit> commits_;
    std::set<int> buffers_;
};

FakeCompositor::FakeCompositor(int width) : impl_(std::make_unique<Impl>(width)) {}
FakeCompositor::~FakeCompositor() = default;

int FakeCompositor::takeClientFd() { return std::exchange(impl_->clientFd_, -1); }

std::vector<FakeCompositor::Commit> FakeCompositor::commits() const {
    std::lock_guard lock(impl_->recorded_);
    return impl_->commits_;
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
            wl_resource* b = wl_client_get_object(impl_->client_, id);
            if (b && std::string_view(wl_resource_get_class(b)) == "wl_buffer") wl_buffer_send_release(b);
        }
        impl_->attached_.clear();
    });
}

void FakeCompositor::closeLayer() {
    impl_->run([this] {
        if (impl_->layer_) zwlr_layer_surface_v1_send_closed(impl_->layer_);
    });
}

}  // namespace pawlane::test
