#include "shell/shell.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "panel/content_view.h"
#include "platform/gui/portal.h"
#include "platform/gui/x11_hot_key.h"
#include "platform/hot_key.h"
#include "shell/core/import_handoff.h"
#include "shell/core/updater.h"
#include "sources/settings.h"
#include "store/store.h"
#include "text/translation.h"
#include "ui/broker_open.h"
#include "ui/links.h"

namespace {
QPointer<Shell> running;

QIcon chartIcon() { return QIcon(QStringLiteral(":/icons/vendane.svg")); }

// Shows a message and gives it the focus, also when it comes from the tray or
// a background check and the panel is closed.
void present(QMessageBox* box) {
    box->show();
    box->raise();
    box->activateWindow();
}
}  // namespace

Shell::Shell(QObject* parent) : Shell(StatusItem::create(chartIcon()), parent) {}

Shell::Shell(StatusItem* item, QObject* parent) : QObject(parent), item_(item) {
    running = this;
    // An open, focused panel closes first, as the user leaves for the browser.
    BrokerLogin::setLeave([] {
        if (Shell* shell = Shell::current(); shell && shell->panel() && shell->panel()->focused()) shell->toggle();
    });
    if (item_) {
        item_->setParent(this);
        relabel();
        // The item is no widget: it hears of a new language from the application.
        qApp->installEventFilter(this);
        connect(item_, &StatusItem::activated, this, &Shell::toggle);
        connect(item_, &StatusItem::triggered, this, &Shell::entry);
    }
}

Shell::~Shell() {
    HotKey::shared().setBackend({});  // releases the key while the grabbers still exist
    delete panel_;
}

Shell* Shell::current() { return running; }

void Shell::setContent(Content fill) { fill_ = std::move(fill); }

void Shell::serve(Store& store) {
    store.startPlatform();
    const auto showText = [this, &store] { setMenuBarText(store.menuBarText().value_or(QString())); };
    for (auto signal : {&Store::quotesChanged, &Store::menuBarSymbolsChanged, &Store::itemsChanged,
                        &Store::indicesChanged, &Store::languageChanged})
        connect(&store, signal, this, showText);
    showText();
    // A save that fails before the panel exists still gets its banner there:
    // the failures are told again once the view listens.
    auto missed = std::make_shared<QStringList>();
    const auto early = connect(&store, &Store::saveFailed, this, [missed](const QString& key) {
        if (!missed->contains(key)) *missed << key;
    });
    const auto landed = connect(&store, &Store::savesLanded, this, [missed] { missed->clear(); });
    setContent([&store, missed, early, landed](PanelWindow& panel) {
        QObject::disconnect(early);
        QObject::disconnect(landed);
        panel.setPanel(new ContentView(store));
        for (const QString& key : std::as_const(*missed)) Q_EMIT store.saveFailed(key);
        missed->clear();
    });
}

PanelWindow& Shell::builtPanel() {
    if (panel_) return *panel_;
    panel_ = new PanelWindow(item_ ? PanelWindow::Mode::attached : PanelWindow::Mode::floating);
    panel_->setWindowIcon(chartIcon());
    panel_->setWindowTitle(title_);
    connect(panel_, &PanelWindow::filesDropped, this, [](const QStringList& paths) { ImportHandoff::hand(paths); });
    if (fill_) fill_(*panel_);
    return *panel_;
}

void Shell::relabel() {
    if (item_) item_->setMenuTexts(t(QStringLiteral("Open")), t(QStringLiteral("Import…")), t(QStringLiteral("Quit")));
}

bool Shell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::LanguageChange) relabel();
    return QObject::eventFilter(watched, event);
}

void Shell::start() {
    if (started_) return;
    started_ = true;
    wireUpdates();
    Updater::shared().start();
    installHotKey();
    if (!item_) {
        builtPanel().open(QRectF());
        return;
    }
    QTimer::singleShot(firstRunDelayMs, this, [this] {
        if (!Settings::introDone.get()) toggle();
    });
}

void Shell::setMenuBarText(const QString& text) {
    if (item_) item_->setText(text);
    title_ = text.isEmpty() ? QStringLiteral("Vendane") : QStringLiteral("Vendane – ") + text;
    if (panel_) panel_->setWindowTitle(title_);
}

void Shell::toggle() {
    if (!item_) {
        // No tray: the window is the application; bring it up or put it away.
        PanelWindow& panel = builtPanel();
        if (panel.isVisible() && panel.isActiveWindow())
            panel.dismiss();
        else
            panel.open(QRectF());
        return;
    }
    builtPanel().toggle(item_->anchor());
}

void Shell::openFiles(const QStringList& paths) { ImportHandoff::hand(paths); }

QWidget* Shell::dialogParent() const { return panel_ && panel_->isVisible() ? panel_ : nullptr; }

void Shell::chooseImport() {
    const QStringList paths = QFileDialog::getOpenFileNames(
        dialogParent(), t(QStringLiteral("Import")), QDir::homePath(),
        t(QStringLiteral("Broker exports and backups")) + QStringLiteral(" (*.csv *.txt *.json)"));
    if (!paths.isEmpty()) ImportHandoff::hand(paths);
}

void Shell::entry(StatusItem::Entry which) {
    switch (which) {
    case StatusItem::Entry::open: builtPanel().open(item_ ? item_->anchor() : QRectF()); break;
    case StatusItem::Entry::import: chooseImport(); break;
    case StatusItem::Entry::quit: QApplication::quit(); break;
    }
}

void Shell::installHotKey() {
    const auto pressed = [this] { toggle(); };
    if ((x11Key_ = X11HotKey::forApplication(pressed))) {
        X11HotKey* key = x11Key_.get();
        HotKey::shared().setBackend([key](bool on) {
            if (on) return key->grab();
            key->ungrab();
            return true;
        });
        return;
    }
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        portalKey_ = new PortalHotKey(QDBusConnection::sessionBus(), t(QStringLiteral("Open or close the Vendane panel")),
                                      pressed, QString::fromLatin1(Portal::service), this);
        connect(portalKey_, &PortalHotKey::failed, this, [] { HotKey::shared().lost(); });
        PortalHotKey* key = portalKey_;
        HotKey::shared().setBackend([key](bool on) {
            if (on) return key->enable();
            key->disable();
            return true;
        });
        return;
    }
    // Neither X11 nor a portal: no key can be grabbed, and we say so.
    HotKey::shared().setBackend([](bool on) { return !on; });
}

void Shell::wireUpdates() {
    Updater& updater = Updater::shared();
    // Over the open panel, as its own dialog: a box of no parent would open
    // beneath the panel, which stays on top.
    const auto show = [this](const QString& text, const QString& detail, QMessageBox::Icon icon) {
        auto* box = new QMessageBox(icon, QStringLiteral("Vendane"), text, QMessageBox::NoButton, dialogParent());
        box->setTextFormat(Qt::PlainText);  // the version comes from outside
        box->setInformativeText(detail);
        box->setAttribute(Qt::WA_DeleteOnClose);
        return box;
    };
    connect(&updater, &Updater::updateAvailable, this, [show](const QString& version, const QUrl& page) {
        QMessageBox* box = show(t(QStringLiteral("Vendane %1 is available.")).arg(version),
                                t(QStringLiteral("You have version %1.")).arg(QStringLiteral(VENDANE_VERSION)),
                                QMessageBox::Information);
        QPushButton* download = box->addButton(t(QStringLiteral("Download")), QMessageBox::AcceptRole);
        box->addButton(t(QStringLiteral("Later")), QMessageBox::RejectRole);
        QObject::connect(download, &QPushButton::clicked, box, [page] { Links::open(page); });
        present(box);
    });
    connect(&updater, &Updater::upToDate, this, [show](const QString& version) {
        present(show(t(QStringLiteral("You're up to date.")),
                     t(QStringLiteral("Vendane %1 is the newest version.")).arg(version), QMessageBox::Information));
    });
    connect(&updater, &Updater::checkFailed, this, [show] {
        present(show(t(QStringLiteral("Could not check for updates.")), t(QStringLiteral("Please try again later.")),
                     QMessageBox::Warning));
    });
}
