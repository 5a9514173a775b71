#pragma once
// The last row of the main column: the broker button and its default-broker
// menu, the refresh status (a dot, orange while refreshing, and the time of
// the last refresh) and the settings gear.
#include <QWidget>

class ContentView;
class HoverButton;
class SymbolButton;
class ToneLabel;
class QMenu;

class PanelToolbar : public QWidget {
    Q_OBJECT

public:
    explicit PanelToolbar(ContentView& view, QWidget* parent = nullptr);

    HoverButton* brokerButton() const { return broker_; }
    SymbolButton* brokerMenuButton() const { return brokerMenu_; }
    // The menu the chevron opens, built afresh on each click.
    QMenu* buildBrokerMenu(QWidget* parent);
    QWidget* status() const { return status_; }
    QWidget* dot() const { return dot_; }
    ToneLabel* time() const { return time_; }
    SymbolButton* settingsButton() const { return settings_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    ContentView& view_;
    HoverButton* broker_;
    SymbolButton* brokerMenu_;
    QWidget* status_;
    QWidget* dot_;
    ToneLabel* time_;
    SymbolButton* settings_;
};
