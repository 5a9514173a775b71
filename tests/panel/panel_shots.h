#pragma once
// Saves a picture of a widget under the build tree (tests/panel-shots) for
// people to look at; tests never compare pixels.
#include <QApplication>
#include <QDir>
#include <QWidget>

#include "ui/theme.h"

inline QString savePanelShot(QWidget* w, const QString& name) {
    const QString dir = QStringLiteral(QT_TESTCASE_BUILDDIR "/panel-shots");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    QCoreApplication::processEvents();
    w->grab().save(path);
    return path;
}

// Light or dark palette for the life of the object.
class Appearance_ {
public:
    explicit Appearance_(bool dark) : previous_(QApplication::palette()) {
        QApplication::setPalette(dark ? Theme::dark() : Theme::light());
    }
    ~Appearance_() { QApplication::setPalette(previous_); }

private:
    QPalette previous_;
};
