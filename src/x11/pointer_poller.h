#pragma once
// The pointer's position for the world tick, read without a round trip and,
// while the pointer is still, without a request at all.
#include <QObject>
#include <QPoint>
#include <QTimer>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace pawlane::x11 {

// The pointer's position in Qt's global coordinates without waiting on a round
// trip: each call answers with the reply to the query an earlier call sent.
//
// On a connection of its own it watches the server's raw motion events (XInput
// 2, any pointer device, whatever window is under it) and sends the next query
// only after the pointer moved, plus one about once a second for what sends no
// raw events (a warp, some devices). Without XInput 2, and on Qt's connection,
// every call sends one.
class PointerPoller {
public:
    enum class Connection {
        Own,     // a connection of its own; Qt's when no second one opens
        Shared,  // Qt's connection
    };
    explicit PointerPoller(Connection connection = Connection::Own);
    ~PointerPoller();
    PointerPoller(const PointerPoller&) = delete;
    PointerPoller& operator=(const PointerPoller&) = delete;

    // Nothing off X11 (or before the first answer).
    std::optional<QPoint> latest();
    // Queries sent so far.
    std::uint64_t queries() const { return queries_; }
    // Whether queries wait for the pointer to move.
    bool watchesMotion() const { return watching_; }

private:
    void open();
    std::optional<QPoint> latestOwn();
    std::optional<QPoint> latestShared(xcb_connection_t* c);
    // True when raw motion arrived; every event read is dropped.
    bool drainEvents();
    void selectRawMotion(bool on);
    void stopWatching();

    Connection connection_;
    // Asked on a connection that nothing waits on: the answers and events lie
    // in the socket until the next call picks them up, and wake nobody.
    xcb_connection_t* own_ = nullptr;
    bool ownTried_ = false;
    xcb_window_t ownRoot_ = 0;
    // XInput's major opcode on the own connection, 0 without XInput 2.
    std::uint8_t xinput_ = 0;
    bool watching_ = false;
    bool moved_ = false;
    std::chrono::steady_clock::time_point lastAsked_;
    std::optional<unsigned int> pending_;
    std::optional<QPoint> latest_;
    bool askSoon_ = false;
    std::uint64_t queries_ = 0;
    // The context of the queued query and the idle timer: what is queued on
    // it goes with the poller.
    QObject context_;
    // Ticks stop while the pets are hidden: the server would keep every raw
    // event for us meanwhile, so the watch stops after a while without a call.
    QTimer idle_;
};

}  // namespace pawlane::x11
