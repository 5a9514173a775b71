#include "shell/panel_window.h"

#include <QApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "panel/content_view.h"
#include "platform/gui/x11_window.h"
#include "platform/memory.h"
#include "platform/pool.h"
#include "shell/core/drop_filter.h"

namespace {
QPointer<AnchorView> currentAnchor;

// The files of a drag the import takes.
QList<QUrl> acceptedFiles(const QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    return mime && mime->hasUrls() ? StatusDrop::urls(mime->urls()) : QList<QUrl>{};
}

QScreen* screenFor(const QWidget* w) {
    if (w && w->screen()) return w->screen();
    return QGuiApplication::primaryScreen();
}

// The highlight laid over the content while acceptable files hover.
class DropOverlay : public QWidget {
public:
    explicit DropOverlay(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor accent = palette().color(QPalette::Highlight);
        QColor fill = accent;
        fill.setAlphaF(0.12f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 10, 10);
        p.fillPath(path, fill);
        p.setPen(QPen(accent, 3));
        p.drawPath(path);
    }
};
}  // namespace

AnchorView::AnchorView(QWidget* window, bool pinned) : QObject(window), window_(window) {
    if (pinned) window->installEventFilter(this);
    currentAnchor = this;
}

AnchorView::~AnchorView() = default;

QWidget* AnchorView::current() { return currentAnchor ? currentAnchor->window_.data() : nullptr; }

QRectF AnchorView::frame() const { return QRectF(window_->frameGeometry()); }
QRectF AnchorView::screenFrame() const { return QRectF(screenFor(window_)->geometry()); }
QRectF AnchorView::visibleFrame() const { return QRectF(screenFor(window_)->availableGeometry()); }

void AnchorView::moveTo(const QRectF& rect) {
    adjusting_ = true;
    const QRect r = rect.toRect();
    if (r.size() != window_->frameGeometry().size())
        window_->setGeometry(r);
    else
        window_->move(r.topLeft());
    adjusting_ = false;
}

void AnchorView::capture() {
    if (!window_ || !screenFor(window_)) return;
    anchors_ = Anchor::capture(frame(), screenFrame(), visibleFrame());
    fix();
}

void AnchorView::fix() {
    if (adjusting_ || !window_ || !anchors_ || !screenFor(window_)) return;
    if (const auto to = Anchor::fix(frame(), *anchors_, visibleFrame()))
        moveTo(QRectF(*to, frame().size()));
}

void AnchorView::resize(const QSize& size) {
    AnchorView* view = currentAnchor;
    if (!view || !view->window_) return;
    QWidget* w = view->window_;
    if (!screenFor(w)) return;
    if (const auto to = Anchor::resized(QRectF(w->geometry()), QSizeF(size), view->anchors_, view->visibleFrame()))
        view->moveTo(*to);
}

bool AnchorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::WindowActivate: capture(); break;
        case QEvent::Move:
        case QEvent::Resize: fix(); break;
        case QEvent::WindowDeactivate: anchors_.reset(); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

PanelWindow::PanelWindow(Mode mode, QWidget* parent)
    : QWidget(parent, mode == Mode::attached ? Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                             : Qt::Window),
      mode_(mode), overlay_(new DropOverlay(this)), anchor_(new AnchorView(this, mode == Mode::attached)) {
    setWindowTitle(QStringLiteral("Vendane"));
    setAcceptDrops(true);
    // Painting the panel borrows Qt's shared pool, which would otherwise grow
    // to a thread per core and keep them while the panel is in use.
    Pool::limitShared();
    rest_.setSingleShot(true);
    rest_.setInterval(restMs);
    // What a session with the panel freed (pages, their charts, the replies
    // they parsed) stays with the allocator until given back.
    connect(&rest_, &QTimer::timeout, this, [] { Memory::giveBack(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setContent(new QWidget());
    QWidget::resize(compactSize);
    // Remembers whether the focus went on to a window of our own.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        if (window && window != windowHandle()) focusStayedWithUs_ = true;
    });
}

void PanelWindow::setContent(QWidget* content) {
    if (content_) content_->deleteLater();
    content_ = content;
    layout()->addWidget(content_);
    overlay_->raise();
}

void PanelWindow::setPanel(ContentView* view) {
    setContent(view);
    view->setResizer([this](QSize size) {
        // The window's own layout still holds the content's old minimum
        // until its next pass: it would keep a narrowing window wide.
        layout()->invalidate();
        layout()->activate();
        if (AnchorView::current() == this)
            AnchorView::resize(size);
        else
            QWidget::resize(size);
    });
    connect(view, &ContentView::closeRequested, this, [this] {
        if (mode_ == Mode::attached) dismiss();
    });
}

bool PanelWindow::focused() const { return isVisible() && isActiveWindow(); }

void PanelWindow::toggle(const QRectF& item) {
    if (isVisible()) {
        dismiss();
        return;
    }
    if (hiddenByFocus_.isValid() && hiddenByFocus_.elapsed() <= reopenGuardMs_) {
        hiddenByFocus_.invalidate();
        return;
    }
    open(item);
}

void PanelWindow::open(const QRectF& item) {
    if (!isVisible()) {
        if (mode_ == Mode::attached) {
            QScreen* screen = QGuiApplication::screenAt(item.center().toPoint());
            if (item.isEmpty() && item.topLeft().isNull()) screen = nullptr;
            if (!screen) screen = QGuiApplication::primaryScreen();
            if (screen) {
                setScreen(screen);
                setGeometry(Anchor::initial(QSizeF(size()), item, QRectF(screen->availableGeometry())).toRect());
            }
            // On every virtual desktop, like the item it hangs from; asked
            // anew each time, as the window manager forgets it on hiding.
            X11Window::showOnAllDesktops(this);
        }
        show();
        if (mode_ == Mode::attached) X11Window::showOnAllDesktops(this);
        shownOnDesktop_ = X11Window::currentDesktop();
    }
    raise();
    activateWindow();
}

void PanelWindow::dismiss() {
    hiddenByFocus_.invalidate();
    setHighlighted(false);
    hide();
}

void PanelWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) focusStayedWithUs_ = false;
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && mode_ == Mode::attached)
        // Decide once the new active window is known: our own dialogs keep the panel.
        QTimer::singleShot(0, this, &PanelWindow::lostFocus);
}

void PanelWindow::lostFocus() {
    if (!isVisible() || isActiveWindow()) return;
    // The user went to another workspace: the panel, on all of them, goes along.
    if (const long desktop = X11Window::currentDesktop(); desktop != shownOnDesktop_ && desktop >= 0) {
        shownOnDesktop_ = desktop;
        activateWindow();
        // The switch was the user's own act, but no event of ours carries its time.
        X11Window::activate(this);
        return;
    }
    if (QApplication::activeWindow() || QApplication::activePopupWidget() || QApplication::activeModalWidget()) return;
    // The focus went to a window of our own that is gone again (a menu, a
    // dialog just closed): it comes back here, no other application took it.
    if (focusStayedWithUs_) {
        activateWindow();
        return;
    }
    hide();
    setHighlighted(false);
    hiddenByFocus_.start();
}

void PanelWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && mode_ == Mode::attached) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PanelWindow::setHighlighted(bool on) {
    highlighted_ = on;
    overlay_->setGeometry(rect());
    overlay_->setVisible(on);
    overlay_->raise();
}

void PanelWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptedFiles(event).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setHighlighted(true);
}

void PanelWindow::dragLeaveEvent(QDragLeaveEvent* event) {
    setHighlighted(false);
    QWidget::dragLeaveEvent(event);
}

void PanelWindow::dropEvent(QDropEvent* event) {
    setHighlighted(false);
    const QList<QUrl> files = acceptedFiles(event);
    if (files.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    QStringList paths;
    for (const QUrl& url : files) paths << url.toLocalFile();
    // After the drop has been answered.
    QTimer::singleShot(0, this, [this, paths] { Q_EMIT filesDropped(paths); });
}

void PanelWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    rest_.stop();
}

void PanelWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    rest_.start();
}

void PanelWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    overlay_->setGeometry(rect());
}
