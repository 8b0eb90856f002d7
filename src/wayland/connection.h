#pragma once
// Our own connection to the Wayland compositor, beside whatever Qt uses: the
// strip is a layer surface, which Qt's windows cannot be. Events are read on
// Qt's event loop; requests are flushed after every dispatch and on demand.
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct xdg_wm_base;
struct wl_output;
struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;
class QSocketNotifier;
class QTimer;

namespace pawlane::wayland {

class Connection;
class Seat;

struct Output {
    Connection* owner = nullptr;
    wl_output* output = nullptr;
    zxdg_output_v1* xdgOutput = nullptr;
    uint32_t globalName = 0;
    std::string name;  // the connector's name (HEADLESS-1, DP-2), as Qt names screens
    int scale = 1;         // as of the last done
    int pendingScale = 1;  // told, not yet done
    // The logical rectangle in the compositor's layout, when xdg-output says it.
    int x = 0, y = 0, width = 0, height = 0;
};

// The output for the screen Qt calls `name` at (x, y) in the layout: by name
// where Qt and the compositor share names (Qt on Wayland), else by place
// (Qt through XWayland, whose screens have names of their own), else the
// first; nullptr without outputs.
const Output* pickOutput(const std::vector<std::unique_ptr<Output>>& outputs, const std::string& name, int x, int y);

class Connection final : public QObject {
public:
    // Connects to WAYLAND_DISPLAY (or over `fd`, which it then owns) and learns
    // the globals and outputs, before the event loop runs; nullptr without a compositor.
    static std::unique_ptr<Connection> open(int fd = -1);
    ~Connection() override;

    // From here on events are read on Qt's event loop.
    void attachToEventLoop();
    // Reads what came since the last tick, then, when `wait`, leaves reading
    // to the next one: a frame callback or a buffer release comes after the
    // tick that drew and is wanted only by the next, so it need not wake the
    // app in between. Input that wants an answer (the pointer on our
    // surfaces, an open menu) is read at once all the same, and without a
    // tick for a while reading resumes on its own.
    void readAtTick(bool wait);
    // Sends what is queued; what the socket cannot take yet goes out as soon
    // as it can, without waiting for another request.
    void flush();
    // For tests: whether queued requests wait for the socket to take them,
    // and whether events are read.
    bool waitingToWrite() const;
    bool reading() const;
    // A round trip: for tests and startup.
    bool roundtrip();

    wl_display* display() const { return display_; }
    wl_compositor* compositor() const { return compositor_; }
    wl_shm* shm() const { return shm_; }
    zwlr_layer_shell_v1* layerShell() const { return layerShell_; }
    wp_viewporter* viewporter() const { return viewporter_; }
    wp_fractional_scale_manager_v1* fractionalScale() const { return fractionalScale_; }
    // The user's pointer and keyboard; without a seat global, one that hears nothing.
    Seat& seat() const { return *seat_; }
    // For popups (the menu); nullptr when the compositor has no xdg-shell.
    xdg_wm_base* wmBase() const { return wmBase_; }
    const std::vector<std::unique_ptr<Output>>& outputs() const { return outputs_; }
    // The output for the main screen; see pickOutput.
    const Output* outputFor(const std::string& name, int x, int y) const { return pickOutput(outputs_, name, x, y); }
    // Whether everything a layer strip needs is there.
    bool offersLayerStrip() const { return compositor_ && shm_ && layerShell_ && !outputs_.empty(); }
    // The connection broke (compositor gone, protocol error).
    bool broken() const;
    // Every global the compositor announced, with its version, in order.
    const std::vector<std::pair<std::string, uint32_t>>& announced() const { return announced_; }

    // Called on output changes: one coming or going, or one's scale changing.
    std::function<void()> onOutputsChanged;
    // From xdg-output: an output's place or name was told; onOutputsChanged follows.
    void outputPlaceTold();
    // Called once when the connection breaks, with the line to tell the user;
    // nothing is read or sent after it.
    std::function<void(const std::string& why)> onLost;

private:
    Connection() = default;
    void readEvents();
    // Reading on the notifier: always, but while ticks read and no input wants an answer.
    void armReading();
    // After a failed read, dispatch or flush: tells onLost once when the
    // connection is broken for good.
    void checkLost(int error);
    static void outputDone(void* data, wl_output*);
    static void global(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version);
    static void globalRemove(void* data, wl_registry*, uint32_t name);
    void addOutput(uint32_t name, uint32_t version);
    void followOutput(Output& out);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    std::unique_ptr<Seat> seat_;
    xdg_wm_base* wmBase_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    zxdg_output_manager_v1* xdgOutputs_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_manager_v1* fractionalScale_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::vector<std::pair<std::string, uint32_t>> announced_;
    QSocketNotifier* notifier_ = nullptr;
    QSocketNotifier* writable_ = nullptr;
    // While ticks come, reading waits for them (see readAtTick); this ends the wait when they stop.
    QTimer* ticksStopped_ = nullptr;
    bool lost_ = false;
    bool placeTold_ = false;
};

}  // namespace pawlane::wayland
