#include "desktop/desktop_session.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/gui/dbus_types.h"
#include "ui/hover.h"

namespace {
template <class T>
struct Freed {
    T* p;
    explicit Freed(T* reply) : p(reply) {}
    ~Freed() { std::free(p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// What a tray shows for a dbusmenu label: "_" marks the mnemonic, "__" is one.
QString shownLabel(QString label) {
    label.replace(QStringLiteral("__"), QStringLiteral("\x01"));
    label.remove(QLatin1Char('_'));
    label.replace(QLatin1Char('\x01'), QLatin1Char('_'));
    return label;
}

const std::map<QString, uint32_t> keysyms = {
    {"Control_L", 0xffe3}, {"Alt_L", 0xffe9}, {"Shift_L", 0xffe1}, {"Escape", 0xff1b}, {"Return", 0xff0d},
    {"Tab", 0xff09},       {"End", 0xff57},   {"Home", 0xff50},    {"BackSpace", 0xff08}, {"space", 0x20},
    {"Up", 0xff52},        {"Down", 0xff54},
};
}  // namespace

DesktopSession::DesktopSession() {
    for (const char* tool : {"Xvfb", "xfwm4"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            missing_ = QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
            return;
        }
    if (!home_.isValid()) {
        missing_ = QStringLiteral("no temporary folder");
        return;
    }
    bus_ = std::make_unique<PrivateBus>();
    if (!bus_->ready()) {
        missing_ = QStringLiteral("no dbus-daemon");
        return;
    }
    if (!startServer()) {
        missing_ = QStringLiteral("Xvfb did not start");
        return;
    }
    if (!startKeyring()) {
        missing_ = QStringLiteral("gnome-keyring-daemon did not start");
        return;
    }
    tray_ = std::make_unique<TrayWatcher>();
    tray_->serve(bus_->bus());
    if (!startWindowManager()) {
        missing_ = QStringLiteral("xfwm4 did not start: ") + QString::fromLocal8Bit(wm_.readAll());
        return;
    }
    showTopPanel();
    if (!startAccessibility()) {
        missing_ = QStringLiteral("the accessibility bus (at-spi2-core) did not start");
        return;
    }
    // A notification daemon where the desktop has one.
    if (!QStandardPaths::findExecutable(QStringLiteral("dunst")).isEmpty()) {
        QProcessEnvironment env = bus_->childEnvironment(home_.path());
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
        notifications_.setProcessEnvironment(env);
        notifications_.setProcessChannelMode(QProcess::MergedChannels);
        notifications_.start(QStringLiteral("dunst"), {QStringLiteral("-config"), QStringLiteral("/dev/null")});
    }
}

DesktopSession::~DesktopSession() {
    controls_.reset();
    for (QProcess* p : {&app_, &notifications_, &accessibility_, &wm_}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    keyring_.reset();
    if (x_) xcb_disconnect(x_);
    tray_.reset();
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5000)) server_.kill();
        server_.waitForFinished(5000);
    }
}

bool DesktopSession::startServer() {
    server_.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("%1x%2x24").arg(screenWidth).arg(screenHeight), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
    if (!server_.waitForStarted(30000)) return false;
    QByteArray number;
    QDeadlineTimer deadline(30000);
    while (!number.contains('\n') && !deadline.hasExpired() && server_.state() == QProcess::Running) {
        server_.waitForReadyRead(100);
        number += server_.readAllStandardOutput();
    }
    if (number.trimmed().isEmpty()) return false;
    display_ = ":" + number.trimmed();
    x_ = xcb_connect(display_.constData(), nullptr);
    if (xcb_connection_has_error(x_)) return false;
    // Property changes for the active window, the creation of top-level
    // windows, and the answers to pings (Qt sends them for structure
    // notification on the root).
    const uint32_t mask =
        XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x_, root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x_);
    return true;
}

bool DesktopSession::startWindowManager() {
    QProcessEnvironment env = bus_->childEnvironment(home_.path());
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
    wm_.setProcessEnvironment(env);
    wm_.setProcessChannelMode(QProcess::MergedChannels);
    wm_.start(QStringLiteral("xfwm4"), {QStringLiteral("--compositor=off"), QStringLiteral("--sm-client-disable")});
    if (!wm_.waitForStarted(10000)) return false;
    return waitFor([this] {
        return !cardinals(root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty() && desktopCount() >= 2 &&
               !cardinals(root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL).empty();
    });
}

// The keyring of a desktop session, unlocked with the session's password.
bool DesktopSession::startKeyring() {
    if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty()) return false;
    QProcessEnvironment env = bus_->childEnvironment(home_.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path());
    keyring_ = std::make_unique<PrivateKeyring>(*bus_, env);
    return keyring_->start();
}

bool DesktopSession::storeSecret(const QString& account, const QString& secret) {
    QProcess tool;
    QProcessEnvironment env = bus_->childEnvironment(home_.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path());
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("store"), QStringLiteral("--label=Vendane"),
                                               QStringLiteral("xdg:schema"), QStringLiteral("app.vendane.apikey"),
                                               QStringLiteral("account"), account});
    if (!tool.waitForStarted(10000)) return false;
    tool.write(secret.toUtf8());
    tool.closeWriteChannel();
    if (!waitFor([&] { return tool.state() == QProcess::NotRunning; })) return false;
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The accessibility bus, as a desktop session starts it; the registry comes
// with it.
bool DesktopSession::startAccessibility() {
    const QString launcher = QStandardPaths::findExecutable(
        QStringLiteral("at-spi-bus-launcher"), {QStringLiteral("/usr/libexec"), QStringLiteral("/usr/lib/at-spi2-core")});
    if (launcher.isEmpty()) return false;
    QProcessEnvironment env = bus_->childEnvironment(home_.path());
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path());
    accessibility_.setProcessEnvironment(env);
    accessibility_.setProcessChannelMode(QProcess::MergedChannels);
    accessibility_.start(launcher, {QStringLiteral("--launch-immediately")});
    if (!accessibility_.waitForStarted(10000)) return false;
    if (!waitFor([this] {
            return bus_->bus().interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value();
        }))
        return false;
    controls_ = std::make_unique<AccessibleTree>(bus_->bus());
    return true;
}

// A dock along the top edge, as a desktop's panel: it reserves its strip,
// so the work area starts below it, and shows the tray icon's place.
void DesktopSession::showTopPanel() {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
    topPanel_ = xcb_generate_id(x_);
    const uint32_t dark = 0x2b2f36;
    xcb_create_window(x_, XCB_COPY_FROM_PARENT, topPanel_, root(), 0, 0, screenWidth, topPanel, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &dark);
    const xcb_window_t icon = xcb_generate_id(x_);
    const uint32_t light = 0x7fb2ff;
    xcb_create_window(x_, XCB_COPY_FROM_PARENT, icon, topPanel_, trayX - 10, trayY - 10, 20, 20, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &light);
    xcb_map_window(x_, icon);
    const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(x_, XCB_PROP_MODE_REPLACE, topPanel_, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &dock);
    const uint32_t strut[12] = {0, 0, topPanel, 0, 0, 0, 0, 0, 0, screenWidth - 1, 0, 0};
    xcb_change_property(x_, XCB_PROP_MODE_REPLACE, topPanel_, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32,
                        12, strut);
    xcb_change_property(x_, XCB_PROP_MODE_REPLACE, topPanel_, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, strut);
    const uint32_t all = allDesktops;
    xcb_change_property(x_, XCB_PROP_MODE_REPLACE, topPanel_, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &all);
    xcb_map_window(x_, topPanel_);
    xcb_flush(x_);
    waitFor([this] { return workArea().top() == topPanel; }, 10000);
}

xcb_window_t DesktopSession::root() const { return xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root; }

xcb_atom_t DesktopSession::atom(const char* name) const {
    if (const auto it = atoms_.find(name); it != atoms_.end()) return it->second;
    Freed reply(xcb_intern_atom_reply(x_, xcb_intern_atom(x_, 0, uint16_t(std::strlen(name)), name), nullptr));
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    atoms_[name] = a;
    return a;
}

std::vector<uint32_t> DesktopSession::cardinals(xcb_window_t w, const char* property, xcb_atom_t type) const {
    Freed reply(xcb_get_property_reply(x_, xcb_get_property(x_, 0, w, atom(property), type, 0, 1024), nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.p));
    return {data, data + xcb_get_property_value_length(reply.p) / 4};
}

QString DesktopSession::text(xcb_window_t w, const char* property) const {
    Freed reply(xcb_get_property_reply(x_, xcb_get_property(x_, 0, w, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                                       nullptr));
    if (!reply) return {};
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.p)),
                             xcb_get_property_value_length(reply.p));
}

void DesktopSession::sync() const { std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr)); }

void DesktopSession::drain() const {
    if (!x_) return;
    while (xcb_generic_event_t* e = xcb_poll_for_event(x_)) {
        switch (e->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY:
            if (reinterpret_cast<xcb_property_notify_event_t*>(e)->atom == atom("_NET_ACTIVE_WINDOW")) {
                const xcb_window_t active = activeWindow();
                if (activeLog_.empty() || activeLog_.back() != active) activeLog_.push_back(active);
            }
            break;
        case XCB_CREATE_NOTIFY: {
            const auto* c = reinterpret_cast<xcb_create_notify_event_t*>(e);
            if (c->parent == root()) created_.push_back(c->window);
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
            if (m->type == atom("WM_PROTOCOLS") && m->data.data32[0] == atom("_NET_WM_PING"))
                pongs_.push_back(m->data.data32[1]);
            break;
        }
        default: break;
        }
        std::free(e);
    }
}

bool DesktopSession::waitFor(const std::function<bool()>& done, int ms) const {
    drain();
    return QTest::qWaitFor([&] {
        drain();
        return done();
    }, ms);
}

// A window answers a ping once its application has handled every event
// that came before it.
bool DesktopSession::ping(xcb_window_t window) {
    const uint32_t stamp = ++pingStamp_;
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = atom("WM_PROTOCOLS");
    e.data.data32[0] = atom("_NET_WM_PING");
    e.data.data32[1] = stamp;
    e.data.data32[2] = window;
    xcb_send_event(x_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(x_);
    return waitFor([&] { return std::find(pongs_.begin(), pongs_.end(), stamp) != pongs_.end(); });
}

// The window manager handles requests in order: once it has answered one
// for the frame of an unmapped window, it has handled what came before.
bool DesktopSession::windowManagerPing() {
    if (!probe_) {
        probe_ = xcb_generate_id(x_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
        xcb_create_window(x_, XCB_COPY_FROM_PARENT, probe_, root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
    }
    xcb_delete_property(x_, probe_, atom("_NET_FRAME_EXTENTS"));
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = probe_;
    e.type = atom("_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(x_, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(x_);
    return waitFor([this] { return !cardinals(probe_, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL).empty(); });
}

bool DesktopSession::quiet() {
    const auto p = panel();
    if (!p) return windowManagerPing();
    // Twice: what the first turn of the application's loop posted for later
    // (a repaint) is done by the second.
    return ping(p->id) && ping(p->id) && windowManagerPing();
}

// Unchanged across a hover fade: two grabs a moment apart could otherwise
// both fall inside one running animation's frame.
bool DesktopSession::still(const QRect& area) {
    // Over two fades and again: a loaded machine can hold a fade's timer
    // back for the length of one, which then looks still halfway.
    return waitFor([&] {
        if (!quiet()) return false;
        const QImage before = grab().copy(area);
        for (int i = 0; i < 2; ++i) {
            QTest::qWait(2 * Hover::fadeMs);
            if (!quiet() || grab().copy(area) != before) return false;
        }
        return true;
    });
}

std::vector<xcb_window_t> DesktopSession::takeNewWindows() {
    sync();
    drain();
    std::vector<xcb_window_t> out;
    const auto p = panel();
    if (!p) return std::exchange(created_, {});
    // Window ids carry their client's resource base.
    const uint32_t mask = xcb_get_setup(x_)->resource_id_mask;
    for (xcb_window_t w : std::exchange(created_, {}))
        if ((w & ~mask) == (p->id & ~mask)) out.push_back(w);
    return out;
}

// ---- the application ------------------------------------------------------

QString DesktopSession::preferencesPath() const { return home_.path() + QStringLiteral("/config/vendane/preferences.json"); }

void DesktopSession::setPreferences(const QJsonObject& prefs) {
    QDir().mkpath(QFileInfo(preferencesPath()).path());
    QFile file(preferencesPath());
    if (file.open(QIODevice::WriteOnly)) file.write(QJsonDocument(prefs).toJson());
}

bool DesktopSession::startApp(const QStringList& args) {
    QProcessEnvironment env = bus_->childEnvironment(home_.path());
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display_));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("VENDANE_UPDATE_URL"), QString::fromStdString(updates_.url()));
    env.insert(QStringLiteral("VENDANE_EODHD_URL"), QString::fromStdString(eodhd_.url()));
    env.insert(QStringLiteral("VENDANE_FINNHUB_URL"), QString::fromStdString(finnhub_.url()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.path());
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    app_.setProcessEnvironment(env);
    app_.setProcessChannelMode(QProcess::MergedChannels);
    // A start after an earlier one waits for its own item.
    const qsizetype before = tray_->items().size();
    app_.start(QStringLiteral(VENDANE_PROGRAM), args);
    if (!app_.waitForStarted(10000)) return false;
    return waitFor([&] { return tray_->items().size() > before || app_.state() == QProcess::NotRunning; }, 60000) &&
           app_.state() == QProcess::Running;
}

int DesktopSession::runLauncher(const QStringList& args) {
    QProcess launcher;
    launcher.setProcessEnvironment(app_.processEnvironment());
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    launcher.start(QStringLiteral(VENDANE_PROGRAM), args);
    if (!launcher.waitForStarted(10000)) return -1;
    if (!waitFor([&] { return launcher.state() == QProcess::NotRunning; }, 60000)) return -1;
    return launcher.exitStatus() == QProcess::NormalExit ? launcher.exitCode() : -1;
}

bool DesktopSession::killApp() {
    app_.kill();
    return app_.waitForFinished(10000);
}

QString DesktopSession::appOutput() {
    output_ += app_.readAll();
    return QString::fromLocal8Bit(output_);
}

// ---- what the user sees ---------------------------------------------------

std::vector<ClientWindow> DesktopSession::appWindows() const {
    std::vector<ClientWindow> out;
    const auto pid = uint32_t(app_.processId());
    for (uint32_t id : cardinals(root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
        const std::vector<uint32_t> owner = cardinals(id, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        if (owner.empty() || owner[0] != pid) continue;
        ClientWindow w;
        w.id = id;
        Freed geometry(xcb_get_geometry_reply(x_, xcb_get_geometry(x_, id), nullptr));
        Freed origin(xcb_translate_coordinates_reply(x_, xcb_translate_coordinates(x_, id, root(), 0, 0), nullptr));
        if (!geometry || !origin) continue;
        w.geometry = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        w.title = text(id, "_NET_WM_NAME");
        for (uint32_t type : cardinals(id, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM)) {
            Freed name(xcb_get_atom_name_reply(x_, xcb_get_atom_name(x_, type), nullptr));
            if (name)
                w.types << QString::fromLatin1(xcb_get_atom_name_name(name.p), xcb_get_atom_name_name_length(name.p));
        }
        const std::vector<uint32_t> transient = cardinals(id, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
        w.transientFor = transient.empty() ? 0 : transient[0];
        Freed attributes(xcb_get_window_attributes_reply(x_, xcb_get_window_attributes(x_, id), nullptr));
        w.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        const std::vector<uint32_t> desktop = cardinals(id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL);
        w.desktop = desktop.empty() ? 0 : desktop[0];
        out.push_back(w);
    }
    return out;
}

std::optional<ClientWindow> DesktopSession::panel() const {
    std::optional<ClientWindow> found;
    for (const ClientWindow& w : appWindows())
        if (w.types.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_UTILITY")) &&
            (!found || (w.viewable && !found->viewable)))
            found = w;
    return found;
}

std::string DesktopSession::describe() const {
    QString out = QStringLiteral("workspace %1 of %2, active 0x%3\n")
                      .arg(currentDesktop())
                      .arg(desktopCount())
                      .arg(activeWindow(), 0, 16);
    for (const ClientWindow& w : appWindows())
        out += QStringLiteral("  0x%1 \"%2\" %3,%4 %5x%6 %7 workspace %8 %9%10\n")
                   .arg(w.id, 0, 16)
                   .arg(w.title)
                   .arg(w.geometry.x())
                   .arg(w.geometry.y())
                   .arg(w.geometry.width())
                   .arg(w.geometry.height())
                   .arg(w.viewable ? QStringLiteral("viewable") : QStringLiteral("unmapped"))
                   .arg(w.desktop == allDesktops ? QStringLiteral("all") : QString::number(w.desktop))
                   .arg(w.types.join(QLatin1Char(' ')))
                   .arg(w.transientFor ? QStringLiteral(" transient") : QString());
    return out.toStdString();
}

bool DesktopSession::panelShown() const {
    const auto p = panel();
    return p && p->viewable && (p->desktop == allDesktops || p->desktop == currentDesktop());
}

uint32_t DesktopSession::currentDesktop() const {
    const auto v = cardinals(root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
    return v.empty() ? 0 : v[0];
}

int DesktopSession::desktopCount() const {
    const auto v = cardinals(root(), "_NET_NUMBER_OF_DESKTOPS", XCB_ATOM_CARDINAL);
    return v.empty() ? 0 : int(v[0]);
}

QRect DesktopSession::workArea() const {
    const auto v = cardinals(root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    const size_t at = size_t(currentDesktop()) * 4;
    if (v.size() < at + 4) return {};
    return QRect(int(v[at]), int(v[at + 1]), int(v[at + 2]), int(v[at + 3]));
}

xcb_window_t DesktopSession::activeWindow() const {
    const auto v = cardinals(root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return v.empty() ? 0 : v[0];
}

std::vector<xcb_window_t> DesktopSession::takeActiveLog() {
    waitFor([] { return true; });
    return std::exchange(activeLog_, {});
}

std::vector<xcb_window_t> DesktopSession::stacking() const {
    const auto v = cardinals(root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    if (!v.empty()) return {v.begin(), v.end()};
    // A window manager that keeps no list: the frames' order under the root.
    std::vector<xcb_window_t> out;
    Freed tree(xcb_query_tree_reply(x_, xcb_query_tree(x_, root()), nullptr));
    if (!tree) return out;
    const xcb_window_t* frames = xcb_query_tree_children(tree.p);
    const std::vector<uint32_t> clients = cardinals(root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    for (int i = 0; i < xcb_query_tree_children_length(tree.p); ++i)
        for (uint32_t client : clients) {
            // The client itself, or the frame that holds it.
            xcb_window_t w = client;
            for (;;) {
                Freed up(xcb_query_tree_reply(x_, xcb_query_tree(x_, w), nullptr));
                if (!up || up->parent == root() || up->parent == XCB_WINDOW_NONE) break;
                w = up->parent;
            }
            if (w == frames[i]) out.push_back(client);
        }
    return out;
}

bool DesktopSession::above(xcb_window_t upper, xcb_window_t lower) const {
    const std::vector<xcb_window_t> order = stacking();
    const auto u = std::find(order.begin(), order.end(), upper);
    const auto l = std::find(order.begin(), order.end(), lower);
    return u != order.end() && l != order.end() && u > l;
}

QImage DesktopSession::grab() const {
    Freed image(xcb_get_image_reply(
        x_, xcb_get_image(x_, XCB_IMAGE_FORMAT_Z_PIXMAP, root(), 0, 0, screenWidth, screenHeight, ~0u), nullptr));
    if (!image) return {};
    return QImage(xcb_get_image_data(image.p), screenWidth, screenHeight, QImage::Format_RGB32).copy();
}

QString DesktopSession::shot(const QString& name) const {
    const QString dir = QStringLiteral(DESKTOP_SHOTS);
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    grab().save(path);
    return path;
}

// ---- what the user does ---------------------------------------------------

void DesktopSession::fake(uint8_t type, uint8_t detail, QPoint at) {
    xcb_test_fake_input(x_, type, detail, XCB_CURRENT_TIME, at.x() < 0 ? xcb_window_t(XCB_WINDOW_NONE) : root(), int16_t(at.x()),
                        int16_t(at.y()), 0);
    xcb_flush(x_);
    sync();
}

void DesktopSession::click(QPoint at) {
    fake(XCB_MOTION_NOTIFY, 0, at);
    fake(XCB_BUTTON_PRESS, 1);
    fake(XCB_BUTTON_RELEASE, 1);
}

void DesktopSession::wheel(QPoint at, int notches) {
    fake(XCB_MOTION_NOTIFY, 0, at);
    const uint8_t button = notches > 0 ? 5 : 4;
    for (int i = 0; i < std::abs(notches); ++i) {
        fake(XCB_BUTTON_PRESS, button);
        fake(XCB_BUTTON_RELEASE, button);
    }
}

xcb_keycode_t DesktopSession::keycode(const QString& name, bool* shift) const {
    uint32_t sym = 0;
    if (const auto it = keysyms.find(name); it != keysyms.end())
        sym = it->second;
    else if (name.size() == 1)
        sym = name[0].toLower().unicode();
    if (shift) *shift = name.size() == 1 && name[0].isUpper();
    const xcb_setup_t* setup = xcb_get_setup(x_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Freed map(xcb_get_keyboard_mapping_reply(
        x_, xcb_get_keyboard_mapping(x_, setup->min_keycode, uint8_t(count)), nullptr));
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.p);
    for (int k = 0; k < count; ++k)
        if (syms[k * map->keysyms_per_keycode] == sym) return xcb_keycode_t(setup->min_keycode + k);
    return 0;
}

void DesktopSession::keys(const QStringList& names) {
    std::vector<xcb_keycode_t> held;
    for (const QString& name : names) {
        held.push_back(keycode(name));
        fake(XCB_KEY_PRESS, held.back());
    }
    for (auto it = held.rbegin(); it != held.rend(); ++it) fake(XCB_KEY_RELEASE, *it);
}

bool DesktopSession::keyTaken(const QStringList& names) const {
    uint16_t mods = 0;
    const std::map<QString, uint16_t> masks = {{"Control_L", XCB_MOD_MASK_CONTROL},
                                               {"Alt_L", XCB_MOD_MASK_1},
                                               {"Shift_L", XCB_MOD_MASK_SHIFT}};
    for (const QString& name : names)
        if (const auto it = masks.find(name); it != masks.end()) mods |= it->second;
    const xcb_keycode_t key = keycode(names.last());
    xcb_generic_error_t* error = xcb_request_check(
        x_, xcb_grab_key_checked(x_, 1, root(), mods, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    if (error) {
        std::free(error);
        return true;
    }
    xcb_ungrab_key(x_, key, root(), mods);
    sync();
    return false;
}

void DesktopSession::type(const QString& text) {
    for (const QChar c : text) {
        bool shift = false;
        const xcb_keycode_t key = keycode(c == QLatin1Char(' ') ? QStringLiteral("space") : QString(c), &shift);
        if (shift) fake(XCB_KEY_PRESS, keycode(QStringLiteral("Shift_L")));
        fake(XCB_KEY_PRESS, key);
        fake(XCB_KEY_RELEASE, key);
        if (shift) fake(XCB_KEY_RELEASE, keycode(QStringLiteral("Shift_L")));
    }
}

void DesktopSession::switchDesktop(uint32_t index) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = root();
    e.type = atom("_NET_CURRENT_DESKTOP");
    e.data.data32[0] = index;
    xcb_send_event(x_, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(x_);
    waitFor([&] { return currentDesktop() == index; });
}

std::optional<Control> DesktopSession::control(const QString& name, const QString& role) {
    std::optional<Control> found;
    waitFor([&] {
        const std::vector<Control> all = controls_->find(name, role);
        if (!all.empty()) found = all.front();
        return found.has_value();
    });
    return found;
}

bool DesktopSession::inSight(const Control& control) {
    const auto p = panel();
    const QRect area = controls_->scrollArea(control).value_or(p ? p->geometry : QRect());
    return area.contains(control.extents);
}

std::optional<Control> DesktopSession::scrollTo(const Control& control, QPoint wheelAt) {
    std::optional<Control> now = control;
    const std::optional<QRect> viewport = controls_->scrollArea(control);
    if (!viewport) return now;
    // A notch at a time, each one waited for, until it is in sight.
    for (int step = 0; step < 200 && now && !viewport->contains(now->extents); ++step) {
        wheel(wheelAt, now->extents.bottom() > viewport->bottom() ? 1 : -1);
        if (!quiet()) return std::nullopt;
        now = controls_->refresh(*now);
    }
    return now && viewport->contains(now->extents) ? now : std::nullopt;
}

QString DesktopSession::itemService() const { return tray_->items().isEmpty() ? QString() : tray_->items().last(); }

namespace {
QDBusMessage await(QDBusConnection& bus, const QDBusMessage& call, const DesktopSession& session) {
    QDBusPendingCall pending = bus.asyncCall(call, 10000);
    session.waitFor([&] { return pending.isFinished(); }, 12000);
    return pending.reply();
}
}  // namespace

bool DesktopSession::clickTray() {
    QDBusMessage call = QDBusMessage::createMethodCall(itemService(), QStringLiteral("/StatusNotifierItem"),
                                                       QStringLiteral("org.kde.StatusNotifierItem"),
                                                       QStringLiteral("Activate"));
    call << trayX << trayY;
    return await(bus_->bus(), call, *this).type() == QDBusMessage::ReplyMessage;
}

namespace {
QString menuPath(QDBusConnection& bus, const QString& service, const DesktopSession& session) {
    QDBusMessage get = QDBusMessage::createMethodCall(service, QStringLiteral("/StatusNotifierItem"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage reply = await(bus, get, session);
    if (reply.arguments().isEmpty()) return {};
    return reply.arguments()[0].value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
}

// The menu's top entries, (id, label as shown); separators and hidden ones left out.
std::vector<std::pair<int, QString>> entries(QDBusConnection& bus, const QString& service,
                                             const DesktopSession& session) {
    const QString path = menuPath(bus, service, session);
    if (path.isEmpty()) return {};
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("com.canonical.dbusmenu"),
                                                       QStringLiteral("GetLayout"));
    call << 0 << -1 << QStringList();
    const QDBusMessage reply = await(bus, call, session);
    if (reply.arguments().size() < 2) return {};
    DBusMenuLayout layout;
    reply.arguments()[1].value<QDBusArgument>() >> layout;
    std::vector<std::pair<int, QString>> out;
    for (const DBusMenuLayout& child : layout.children) {
        if (child.properties.value(QStringLiteral("type")).toString() == QLatin1String("separator")) continue;
        if (!child.properties.value(QStringLiteral("visible"), true).toBool()) continue;
        out.emplace_back(child.id, shownLabel(child.properties.value(QStringLiteral("label")).toString()));
    }
    return out;
}
}  // namespace

QStringList DesktopSession::trayMenu() {
    QStringList labels;
    for (const auto& [id, label] : entries(bus_->bus(), itemService(), *this)) labels << label;
    return labels;
}

bool DesktopSession::trayMenuClick(const QString& label) {
    for (const auto& [id, shown] : entries(bus_->bus(), itemService(), *this)) {
        if (shown != label) continue;
        const QString path = menuPath(bus_->bus(), itemService(), *this);
        QDBusMessage call = QDBusMessage::createMethodCall(itemService(), path, QStringLiteral("com.canonical.dbusmenu"),
                                                           QStringLiteral("Event"));
        call << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << uint(0);
        return await(bus_->bus(), call, *this).type() == QDBusMessage::ReplyMessage;
    }
    return false;
}
