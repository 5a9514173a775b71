#pragma once
// A desktop of its own for one test: an X server (Xvfb), a private session
// bus with an unlocked keyring of its own, the xfwm4 window manager with its workspaces, a top panel that
// reserves a strip of the screen and carries the tray (a StatusNotifierItem
// host of ours), a notification daemon where one is installed, and the
// application itself, started as a user starts it. The test drives it with
// XTest and reads what a user sees: windows, their places, workspaces,
// stacking, focus, and the tray menu. An accessibility bus lets it find the
// application's controls by their names, as a user finds them by their labels.
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <xcb/xcb.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "desktop/accessible.h"
#include "support/fake_eodhd.h"
#include "support/fake_finnhub.h"
#include "support/fake_service.h"
#include "support/private_bus.h"
#include "support/private_keyring.h"

class QJsonObject;

// A top-level window of the application as the window manager has it.
struct ClientWindow {
    xcb_window_t id = 0;
    QRect geometry;        // root coordinates
    QString title;
    QStringList types;     // _NET_WM_WINDOW_TYPE names
    xcb_window_t transientFor = 0;
    bool viewable = false;
    uint32_t desktop = 0;  // 0xFFFFFFFF: every workspace
};

class DesktopSession {
public:
    static constexpr int screenWidth = 1280;
    static constexpr int screenHeight = 800;
    static constexpr int topPanel = 28;  // the strip the panel reserves
    // Where the tray shows the item: in the top panel's right end.
    static constexpr int trayX = screenWidth - 40;
    static constexpr int trayY = topPanel / 2;
    static constexpr uint32_t allDesktops = 0xFFFFFFFF;

    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Empty when the desktop is up; otherwise what is missing.
    QString missing() const { return missing_; }

    // ---- the application ----------------------------------------------------
    // Preferences as the application stores them, written before it starts.
    void setPreferences(const QJsonObject& prefs);
    QString preferencesPath() const;
    // Starts `vendane` with these arguments; waits for its tray item.
    bool startApp(const QStringList& args = {});
    // Runs `vendane` once more (a later start hands over and ends).
    int runLauncher(const QStringList& args);
    // Ends the application at once, as SIGKILL does; waits for its end.
    bool killApp();
    bool appRunning() const { return app_.state() != QProcess::NotRunning; }
    FakeService& updateFeed() { return updates_; }
    FakeEodhd& eodhd() { return eodhd_; }
    FakeFinnhub& finnhub() { return finnhub_; }
    // Stores a key in the session's keyring as the application stores it.
    bool storeSecret(const QString& account, const QString& secret);
    QString appOutput();

    // ---- what the user sees -------------------------------------------------
    std::vector<ClientWindow> appWindows() const;
    // The panel: the application's frameless utility window (its dialogs
    // are dialog windows).
    std::optional<ClientWindow> panel() const;
    // The application's windows and the workspace, for failure messages.
    std::string describe() const;
    bool panelShown() const;
    // Waits, spinning the test's event loop, until `done` holds.
    bool waitFor(const std::function<bool()>& done, int ms = 60000) const;
    // Waits until the application has handled everything sent to it so far
    // (input included) and the window manager everything the application
    // asked of it: a ping each way.
    bool quiet();
    // Waits until `area` of the screen shows the same before and after the
    // application and the window manager were quiet, twice over.
    bool still(const QRect& area);
    // Top-level windows the application made since the last call, shown or
    // not: a control shown before it has a parent is one of them.
    std::vector<xcb_window_t> takeNewWindows();
    uint32_t currentDesktop() const;
    int desktopCount() const;
    QRect workArea() const;
    xcb_window_t activeWindow() const;
    // Every window that was active since the last call, in order (read as the
    // window manager announced them while the test waited).
    std::vector<xcb_window_t> takeActiveLog();
    // Client windows bottom to top.
    std::vector<xcb_window_t> stacking() const;
    // Whether `upper` stands above `lower`.
    bool above(xcb_window_t upper, xcb_window_t lower) const;
    // Saves the screen as <build>/desktop-shots/<name>.png.
    QString shot(const QString& name) const;
    QImage grab() const;

    // ---- what the user does -------------------------------------------------
    // A click at root coordinates.
    void click(QPoint at);
    void wheel(QPoint at, int notches);  // positive: down
    // Keys by X keysym names, pressed in order and released in reverse
    // ("Control_L", "Alt_L", "s").
    void keys(const QStringList& names);
    void type(const QString& text);
    // Whether another client holds a grab of this key combination.
    bool keyTaken(const QStringList& names) const;
    // Switches workspace as a pager does.
    void switchDesktop(uint32_t index);
    // A control by its name (and role), showing in one of the application's
    // windows; waits for it to appear.
    std::optional<Control> control(const QString& name, const QString& role = {});
    // Every such control showing now.
    std::vector<Control> controls(const QString& name, const QString& role = {}) { return controls_->find(name, role); }
    // Every control showing now, read at once.
    std::vector<Control> controls() { return controls_->showing(); }
    QString text(const Control& control) { return controls_->text(control); }
    // Wheels at `wheelAt` until the control lies wholly inside the viewport
    // of the scroll area around it; the control as it is then.
    std::optional<Control> scrollTo(const Control& control, QPoint wheelAt);
    // Whether the control lies wholly inside the viewport around it (or the
    // window, where there is no scroll area).
    bool inSight(const Control& control);
    // The viewport of the scroll area around the control, when it sits in
    // one that scrolls.
    std::optional<QRect> viewport(const Control& control) { return controls_->scrollArea(control); }
    void click(const Control& control) { click(control.extents.center()); }
    // The tray: a click on the item, and its menu read over D-Bus.
    bool clickTray();
    QStringList trayMenu();
    bool trayMenuClick(const QString& label);

private:
    bool startServer();
    bool startWindowManager();
    bool startAccessibility();
    bool startKeyring();
    void showTopPanel();
    xcb_atom_t atom(const char* name) const;
    std::vector<uint32_t> cardinals(xcb_window_t w, const char* property, xcb_atom_t type) const;
    QString text(xcb_window_t w, const char* property) const;
    xcb_window_t root() const;
    xcb_keycode_t keycode(const QString& name, bool* shift = nullptr) const;
    void fake(uint8_t type, uint8_t detail, QPoint at = {-1, -1});
    void sync() const;
    void drain() const;
    bool ping(xcb_window_t window);
    bool windowManagerPing();
    QString itemService() const;

    QString missing_;
    QTemporaryDir home_;
    QProcess server_;
    QByteArray display_;
    xcb_connection_t* x_ = nullptr;
    std::unique_ptr<PrivateBus> bus_;
    std::unique_ptr<TrayWatcher> tray_;
    QProcess wm_;
    QProcess notifications_;
    QProcess accessibility_;
    std::unique_ptr<PrivateKeyring> keyring_;
    std::unique_ptr<AccessibleTree> controls_;
    xcb_window_t topPanel_ = 0;
    FakeService updates_;
    FakeEodhd eodhd_;
    FakeFinnhub finnhub_;
    QProcess app_;
    QByteArray output_;
    mutable std::map<std::string, xcb_atom_t> atoms_;
    mutable std::vector<xcb_window_t> activeLog_;
    mutable std::vector<xcb_window_t> created_;
    mutable std::vector<uint32_t> pongs_;
    uint32_t pingStamp_ = 0;
    xcb_window_t probe_ = 0;  // an unmapped window the window manager answers for
};
