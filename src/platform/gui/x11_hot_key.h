#pragma once
// The global hot key on X11: Ctrl+Alt+S grabbed on the root window, once as
// it is and once with each of NumLock and CapsLock on (X reports the lock
// states as modifiers, so a plain grab would die with NumLock on). The grab
// fails as a whole when another client holds any of the variants.
#include <QAbstractNativeEventFilter>
#include <functional>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

class X11HotKey : public QAbstractNativeEventFilter {
public:
    // Works on `connection` (not owned); calls `pressed` on the GUI thread,
    // queued, for every press of the key.
    X11HotKey(xcb_connection_t* connection, std::function<void()> pressed);
    ~X11HotKey() override;
    X11HotKey(const X11HotKey&) = delete;
    X11HotKey& operator=(const X11HotKey&) = delete;

    // The hot key of the running application; nullptr when it does not run on X11.
    static std::unique_ptr<X11HotKey> forApplication(std::function<void()> pressed);

    // Grabs every variant; false, holding none, when any is refused.
    bool grab();
    void ungrab();
    bool grabbed() const { return grabbed_; }

    // The key code of S and the modifier masks as this server maps them.
    xcb_keycode_t keycode() const { return keycode_; }
    uint16_t modifiers() const { return modifiers_; }
    uint16_t numLock() const { return numLock_; }
    // The modifier combinations that are grabbed.
    std::vector<uint16_t> variants() const;

    // Whether a key press is ours: the key S with exactly Ctrl and Alt held,
    // whatever the lock states.
    bool matches(xcb_keycode_t detail, uint16_t state) const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void readKeyboard();

    xcb_connection_t* c_;
    std::function<void()> pressed_;
    std::vector<xcb_window_t> roots_;
    xcb_keycode_t keycode_ = 0;
    uint16_t modifiers_ = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    uint16_t numLock_ = XCB_MOD_MASK_2;
    bool grabbed_ = false;
    xcb_timestamp_t lastRelease_ = 0;
};
