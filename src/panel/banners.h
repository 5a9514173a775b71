#pragma once
// The banners that float over the bottom of the main column: one naming the
// changes the store could not save (until dismissed or a later write lands;
// they share one cause, the preferences file), what the start found damaged
// or unreadable in the preferences (until closed) and the import's report
// (until closed). Each is a rounded card on the window colour with a close
// button.
#include <QStringList>
#include <QWidget>

class ContentView;
class ToneLabel;
class SymbolButton;
class QVBoxLayout;

class FloatingBanner : public QWidget {
    Q_OBJECT

public:
    FloatingBanner(const QString& icon, QWidget* parent = nullptr);
    void setText(const QString& text);
    ToneLabel* label() const { return label_; }
    SymbolButton* closeButton() const { return close_; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ToneLabel* label_;
    SymbolButton* close_;
};

class PanelBanners : public QWidget {
    Q_OBJECT

public:
    explicit PanelBanners(ContentView& view, QWidget* parent = nullptr);

    FloatingBanner* importBanner() const { return import_; }
    FloatingBanner* damagedBanner() const { return damaged_; }
    FloatingBanner* unreadableBanner() const { return unreadable_; }
    // The save-failure banner, when shown: one at most.
    QList<FloatingBanner*> saveFailures() const;
    bool empty() const;

Q_SIGNALS:
    void changed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void saveFailed(const QString& key);
    void dropSaveFailure();
    void refreshImport();
    void refreshStartNotices();

    ContentView& view_;
    QVBoxLayout* column_;
    FloatingBanner* import_;
    FloatingBanner* damaged_;
    FloatingBanner* unreadable_;
    FloatingBanner* failure_ = nullptr;
    QStringList failedKeys_;  // what it names, in the order of failing
};
