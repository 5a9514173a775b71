#include "platform/gui/status_item.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMenu>
#include <QSystemTrayIcon>

#include "platform/gui/notifier_item.h"

StatusItem* StatusItem::create(const QIcon& icon, QObject* parent, const QString& watcher) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface()->isServiceRegistered(watcher)) {
        auto* item = new NotifierItem(icon, bus, watcher, parent);
        if (item->publish() && item->announce()) return item;
        delete item;
    }
    if (QSystemTrayIcon::isSystemTrayAvailable()) return new TrayIconItem(icon, parent);
    return nullptr;
}

TrayIconItem::TrayIconItem(const QIcon& icon, QObject* parent)
    : StatusItem(parent), tray_(new QSystemTrayIcon(icon, this)), menu_(new QMenu()) {
    connect(menu_->addAction(QString()), &QAction::triggered, this, [this] { Q_EMIT triggered(Entry::open); });
    connect(menu_->addAction(QString()), &QAction::triggered, this,
            [this] { Q_EMIT triggered(Entry::import); });
    menu_->addSeparator();
    connect(menu_->addAction(QString()), &QAction::triggered, this, [this] { Q_EMIT triggered(Entry::quit); });
    tray_->setContextMenu(menu_);
    tray_->setToolTip(QStringLiteral("Vendane"));
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) Q_EMIT activated();
    });
    tray_->show();
}

TrayIconItem::~TrayIconItem() { delete menu_; }

void TrayIconItem::setText(const QString& text) {
    text_ = text;
    tray_->setToolTip(text.isEmpty() ? QStringLiteral("Vendane") : text);
}

void TrayIconItem::setMenuTexts(const QString& open, const QString& import, const QString& quit) {
    const auto actions = menu_->actions();
    actions[0]->setText(open);
    actions[1]->setText(import);
    actions[3]->setText(quit);
}

QRectF TrayIconItem::anchor() const { return tray_->geometry().toRectF(); }
