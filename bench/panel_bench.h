#pragma once
// What the panel benchmarks share: the widget main, and a way to wait for the
// next painted frame of a widget.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include "bench_env.h"
#include "widget_main.h"

// Counts paint events of one widget.
class PaintProbe : public QObject {
public:
    explicit PaintProbe(QWidget* w) : w_(w) { w->installEventFilter(this); }
    ~PaintProbe() override {
        if (w_) w_->removeEventFilter(this);
    }
    int count() const { return count_; }
    // Runs the event loop until the widget has painted once more.
    void waitForPaint() {
        const int before = count_;
        QElapsedTimer guard;
        guard.start();
        while (count_ == before && guard.elapsed() < 2000) QCoreApplication::processEvents();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == w_ && event->type() == QEvent::Paint) ++count_;
        return false;
    }

private:
    QWidget* w_;
    int count_ = 0;
};
