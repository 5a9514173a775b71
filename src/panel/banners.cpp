#include "panel/banners.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <utility>

#include "panel/content_view.h"
#include "panel/core/import_notice.h"
#include "panel/core/save_failure.h"
#include "panel/core/start_notice.h"
#include "text/translation.h"
#include "store/store.h"
#include "ui/tones.h"

FloatingBanner::FloatingBanner(const QString& icon, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 20, 20, 20);  // 10 inside the card, 10 around it
    row->setSpacing(8);
    row->addWidget(new ToneIcon(icon, 14, Tone::Kind::accent), 0, Qt::AlignTop);
    label_ = new ToneLabel(QString(), 12);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);  // a text too long is cut at its end
    row->addWidget(label_, 1);
    close_ = new SymbolButton(QStringLiteral("xmark"), 10, Tone::Kind::secondary, t(QStringLiteral("Close")), this);
    row->addWidget(close_, 0, Qt::AlignTop);
}

void FloatingBanner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) close_->setTip(t(QStringLiteral("Close")));
}

void FloatingBanner::setText(const QString& text) {
    // At most three lines.
    const QStringList lines = text.split(QLatin1Char('\n'));
    label_->setText(lines.mid(0, 3).join(QLatin1Char('\n')));
    label_->setToolTip(lines.size() > 3 ? text : QString());
    label_->setMaximumHeight(label_->fontMetrics().lineSpacing() * 3 + 2);
}

void FloatingBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(10, 10, -10, -10), 10, 10);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.96f);
    p.fillPath(shape, fill);
    p.setPen(QPen(Tone::primary(palette(), 0.12), 1));
    p.drawPath(shape);
}

PanelBanners::PanelBanners(ContentView& view, QWidget* parent) : QWidget(parent), view_(view) {
    setAttribute(Qt::WA_NoSystemBackground);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    damaged_ = new FloatingBanner(QStringLiteral("warning"), this);
    damaged_->setObjectName(QStringLiteral("damagedBanner"));
    column_->addWidget(damaged_);
    unreadable_ = new FloatingBanner(QStringLiteral("warning"), this);
    unreadable_->setObjectName(QStringLiteral("unreadableBanner"));
    column_->addWidget(unreadable_);
    import_ = new FloatingBanner(QStringLiteral("tray-down-fill"), this);
    import_->setObjectName(QStringLiteral("importBanner"));
    column_->addWidget(import_);
    Store& store = view_.store();
    connect(import_->closeButton(), &QAbstractButton::clicked, &store, [&store] {
        store.setImportMessage(std::nullopt);
        store.dismissUnfinishedImport();
    });
    connect(damaged_->closeButton(), &QAbstractButton::clicked, &store, &Store::dismissDamagedPreferences);
    connect(unreadable_->closeButton(), &QAbstractButton::clicked, &store, &Store::dismissUnreadableLists);
    connect(&store, &Store::importMessageChanged, this, &PanelBanners::refreshImport);
    connect(&store, &Store::languageChanged, this, &PanelBanners::refreshImport);
    for (auto signal : {&Store::damagedPreferencesChanged, &Store::unreadableListsChanged, &Store::languageChanged})
        connect(&store, signal, this, &PanelBanners::refreshStartNotices);
    connect(&store, &Store::saveFailed, this, &PanelBanners::saveFailed);
    connect(&store, &Store::savesLanded, this, &PanelBanners::dropSaveFailure);
    refreshImport();
    refreshStartNotices();
}

bool PanelBanners::empty() const {
    return import_->isHidden() && damaged_->isHidden() && unreadable_->isHidden() && !failure_;
}

QList<FloatingBanner*> PanelBanners::saveFailures() const {
    if (!failure_) return {};
    return {failure_};
}

void PanelBanners::refreshStartNotices() {
    const Store& store = view_.store();
    const auto damaged = store.damagedPreferences();
    damaged_->setVisible(damaged.has_value() || store.unreadablePreferences());
    if (damaged) {
        damaged_->setText(StartNotice::damaged(*damaged));
        damaged_->label()->setToolTip(*damaged);
    } else if (store.unreadablePreferences()) {
        damaged_->setText(StartNotice::unreadableFile());
        damaged_->label()->setToolTip(store.defaults().path());
    }
    unreadable_->setVisible(!store.unreadableLists().isEmpty());
    if (!store.unreadableLists().isEmpty()) unreadable_->setText(StartNotice::unreadable(store.unreadableLists()));
    Q_EMIT changed();
}

void PanelBanners::refreshImport() {
    const Store& store = view_.store();
    const auto message = ImportNotice::text(store.importing(), store.importMessage(), store.unfinishedImport());
    import_->setVisible(message.has_value());
    if (message) import_->setText(*message);
    // An import under way is told until it ends: nothing to close.
    import_->closeButton()->setVisible(!store.importing());
    Q_EMIT changed();
}

void PanelBanners::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    if (failure_) failure_->setText(SaveFailure::message(failedKeys_));
    Q_EMIT changed();
}

void PanelBanners::saveFailed(const QString& key) {
    // Every failure has the one cause: one banner names what each could not
    // save ("portfolios" and "activePortfolio" read alike and are named once).
    if (!failedKeys_.contains(key)) failedKeys_ << key;
    if (!failure_) {
        failure_ = new FloatingBanner(QStringLiteral("warning"), this);
        failure_->setObjectName(QStringLiteral("saveFailed"));
        column_->insertWidget(0, failure_);
        connect(failure_->closeButton(), &QAbstractButton::clicked, this, &PanelBanners::dropSaveFailure);
    }
    failure_->setText(SaveFailure::message(failedKeys_));
    failure_->show();
    Q_EMIT changed();
}

void PanelBanners::dropSaveFailure() {
    FloatingBanner* banner = std::exchange(failure_, nullptr);
    failedKeys_.clear();
    if (!banner) return;
    banner->hide();
    banner->deleteLater();
    Q_EMIT changed();
}
