#include "platform/gui/x11_hot_key.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <cstdlib>

namespace {
constexpr xcb_keysym_t keysymS = 0x0073;       // XK_s
constexpr xcb_keysym_t keysymAltL = 0xffe9;    // XK_Alt_L
constexpr xcb_keysym_t keysymNumLock = 0xff7f; // XK_Num_Lock

template <class T>
struct Freed {
    T* p;
    ~Freed() { std::free(p); }
};
}  // namespace

X11HotKey::X11HotKey(xcb_connection_t* connection, std::function<void()> pressed)
    : c_(connection), pressed_(std::move(pressed)) {
    if (!c_ || xcb_connection_has_error(c_)) {
        c_ = nullptr;
        return;
    }
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c_)); it.rem; xcb_screen_next(&it))
        roots_.push_back(it.data->root);
    readKeyboard();
}

X11HotKey::~X11HotKey() { ungrab(); }

std::unique_ptr<X11HotKey> X11HotKey::forApplication(std::function<void()> pressed) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return nullptr;
    auto key = std::make_unique<X11HotKey>(x11->connection(), std::move(pressed));
    QCoreApplication::instance()->installNativeEventFilter(key.get());
    return key;
}

void X11HotKey::readKeyboard() {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const xcb_keycode_t first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Freed<xcb_get_keyboard_mapping_reply_t> map{
        xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, first, uint8_t(count)), nullptr)};
    if (!map.p) return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.p);
    const int per = map.p->keysyms_per_keycode;
    auto codeOf = [&](xcb_keysym_t wanted) -> xcb_keycode_t {
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < per; ++i)
                if (syms[k * per + i] == wanted) return xcb_keycode_t(first + k);
        return 0;
    };
    keycode_ = codeOf(keysymS);

    // Alt and NumLock sit on whichever of Mod1…Mod5 the server put them.
    Freed<xcb_get_modifier_mapping_reply_t> mods{
        xcb_get_modifier_mapping_reply(c_, xcb_get_modifier_mapping(c_), nullptr)};
    if (!mods.p) return;
    const xcb_keycode_t altCode = codeOf(keysymAltL), numCode = codeOf(keysymNumLock);
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mods.p);
    const int perMod = mods.p->keycodes_per_modifier;
    for (int mod = 3; mod < 8; ++mod) {  // Mod1 … Mod5
        for (int i = 0; i < perMod; ++i) {
            const xcb_keycode_t code = codes[mod * perMod + i];
            if (!code) continue;
            if (code == altCode) modifiers_ = uint16_t(XCB_MOD_MASK_CONTROL | (1 << mod));
            if (code == numCode) numLock_ = uint16_t(1 << mod);
        }
    }
}

std::vector<uint16_t> X11HotKey::variants() const {
    return {modifiers_, uint16_t(modifiers_ | XCB_MOD_MASK_LOCK), uint16_t(modifiers_ | numLock_),
            uint16_t(modifiers_ | numLock_ | XCB_MOD_MASK_LOCK)};
}

bool X11HotKey::grab() {
    if (grabbed_) return true;
    if (!c_ || !keycode_ || roots_.empty()) return false;
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_window_t root : roots_)
        for (uint16_t mods : variants())
            cookies.push_back(xcb_grab_key_checked(c_, 1, root, mods, keycode_, XCB_GRAB_MODE_ASYNC,
                                                   XCB_GRAB_MODE_ASYNC));
    bool ok = true;
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(c_, cookie)) {
            ok = false;  // BadAccess: another client holds this combination
            std::free(error);
        }
    }
    grabbed_ = true;
    if (!ok) ungrab();  // releases only what we got
    return ok;
}

void X11HotKey::ungrab() {
    if (!grabbed_ || !c_) return;
    for (xcb_window_t root : roots_)
        for (uint16_t mods : variants()) xcb_ungrab_key(c_, keycode_, root, mods);
    // A round trip, so the key is free for others once this returns.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    grabbed_ = false;
}

bool X11HotKey::matches(xcb_keycode_t detail, uint16_t state) const {
    if (!keycode_ || detail != keycode_) return false;
    const uint16_t keyboard = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2 |
                              XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;
    const uint16_t held = state & keyboard & uint16_t(~numLock_);
    return held == modifiers_;
}

bool X11HotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (!grabbed_ || eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_RELEASE) {
        auto* release = reinterpret_cast<xcb_key_release_event_t*>(event);
        if (matches(release->detail, release->state)) {
            lastRelease_ = release->time;
            return true;
        }
        return false;
    }
    if (type != XCB_KEY_PRESS) return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (!matches(press->detail, press->state)) return false;
    // Auto-repeat sends a release and a press with the same time: one toggle per press.
    if (press->time != lastRelease_ && pressed_)
        QMetaObject::invokeMethod(QCoreApplication::instance(), pressed_, Qt::QueuedConnection);
    return true;
}
