#pragma once
// The panel's window: frameless, pinned by its top-right corner below the
// status item, hidden when it loses focus. Files dropped on it go to the
// import. Where the desktop has no tray it is an ordinary window instead.
#include <QElapsedTimer>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "shell/core/anchor.h"

class ContentView;

// Keeps a window's top-right corner where it was when the window became
// active: moves and resizes by others are undone, and resize() grows the
// window to the left and downwards.
class AnchorView : public QObject {
    Q_OBJECT

public:
    // An unpinned view only serves resize(), from the window's current
    // edges: an ordinary window goes wherever the user moves it.
    explicit AnchorView(QWidget* window, bool pinned = true);
    ~AnchorView() override;

    // The window the latest AnchorView was bound to; nullptr before.
    static QWidget* current();
    // Gives the current panel window the content size `size`, its top-right
    // corner staying at the anchors (or where it is, without anchors).
    static void resize(const QSize& size);

    void capture();
    void fix();
    std::optional<Anchor::Edges> anchors() const { return anchors_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRectF frame() const;
    QRectF screenFrame() const;
    QRectF visibleFrame() const;
    void moveTo(const QRectF& rect);

    QPointer<QWidget> window_;
    std::optional<Anchor::Edges> anchors_;
    bool adjusting_ = false;
};

class PanelWindow : public QWidget {
    Q_OBJECT

public:
    enum class Mode {
        attached,  // under the status item: frameless, hides when it loses focus
        floating,  // no tray: an ordinary window
    };
    static constexpr QSize compactSize{380, 620};

    explicit PanelWindow(Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }
    // Replaces the content; the window takes it over.
    void setContent(QWidget* content);
    // The main panel as content: it resizes the window through the anchor,
    // and an Escape with nothing left open inside it closes an attached panel.
    void setPanel(ContentView* view);
    QWidget* content() const { return content_; }
    AnchorView* anchorView() const { return anchor_; }

    // Opens below the status item at `item` (screen coordinates, empty when
    // unknown), or closes. A click that arrives right after the panel hid
    // because it lost focus is the very click that took the focus away, and
    // it does not reopen the panel.
    void toggle(const QRectF& item);
    void open(const QRectF& item);
    void dismiss();
    // Whether the panel is shown and has the focus.
    bool focused() const;

    bool dropHighlighted() const { return highlighted_; }
    // How long after hiding on focus loss a click still counts as that click.
    void setReopenGuard(int ms) { reopenGuardMs_ = ms; }
    // How long after the panel closed the heap's free pages go back to the
    // system: the pages it closed are deleted by then, and a quick reopen
    // skips it.
    static constexpr int restMs = 300;

Q_SIGNALS:
    // Accepted files dropped on the panel (csv, txt, json), as absolute paths.
    void filesDropped(const QStringList& paths);

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void lostFocus();
    void setHighlighted(bool on);

    Mode mode_;
    QWidget* content_ = nullptr;
    QWidget* overlay_;
    AnchorView* anchor_;
    bool highlighted_ = false;
    QElapsedTimer hiddenByFocus_;
    long shownOnDesktop_ = -1;        // the workspace the user had the panel open on
    bool focusStayedWithUs_ = false;  // since the panel last had the focus
    int reopenGuardMs_ = 400;
    QTimer rest_;
};
