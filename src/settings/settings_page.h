#pragma once
// The settings page of the panel's side panel: one scroll of titled cards
// under a header with a close button. Every control takes effect at once
// through the store; nothing waits for an apply. The page's own state (the
// login error, the backup result, the new portfolio's name) lives as long as
// the page. Its controls carry object names for tests.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "settings/core/choices.h"
#include "settings/core/data_source_model.h"

class QComboBox;
class QLabel;
class QScrollArea;
class SectionCard;
class Store;
class Switch;
class ToneLabel;
class Updater;

class SettingsPage : public QWidget {
    Q_OBJECT

public:
    // How the page asks for files; Qt's dialogs unless replaced (tests).
    struct FileDialogs {
        // A path to write, starting from the proposed file name; empty when cancelled.
        std::function<QString(QWidget* parent, const QString& proposed)> save;
        // A file to read; empty when cancelled.
        std::function<QString(QWidget* parent)> open;
        static FileDialogs qt();
    };

    struct Options {
        // Closes the side panel.
        std::function<void()> onClose;
        // Ends the application; QCoreApplication::quit() when unset.
        std::function<void()> quit;
        // The update controller; Updater::shared() when unset.
        Updater* updater = nullptr;
        FileDialogs files = FileDialogs::qt();
        DataSourceModel::Keyring keyring = DataSourceModel::Keyring::system();
    };

    SettingsPage(Store& store, Options options, QWidget* parent = nullptr);

    DataSourceModel* dataSource() const { return dataSource_; }
    std::optional<QString> loginError() const { return loginError_; }
    std::optional<QString> backupMessage() const { return backupMessage_; }
    QString newPortfolio() const { return newPortfolio_; }

    // Adds the portfolio named in the new-portfolio field, trimmed of spaces;
    // a blank name does nothing.
    void addPortfolio();
    // Asks for a file and writes the backup there.
    void exportBackup();
    // Asks for a backup file and restores it.
    void importBackup();
    // "Quit Vendane": at once when the question was switched off, else asks.
    void quitPressed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();
    QWidget* header();
    QWidget* row(const QString& title, QWidget* control);
    // A pop-up picker 150 wide that shows the store's value and stores a choice.
    QComboBox* picker(const char* name, const QList<Choices::Option>& options, void (Store::*changed)(),
                      std::function<QString()> value, std::function<void(const QString&)> choose);
    SectionCard* generalCard();
    SectionCard* pricesCard();
    SectionCard* barCard();
    SectionCard* portfoliosCard();
    SectionCard* backupCard();
    SectionCard* importCard();
    SectionCard* brokerCard();
    SectionCard* aboutCard();
    QWidget* quitRow();
    void showBackupMessage(QLabel* label = nullptr);
    // The switch and its note: the setting, and whether the key is ours.
    void showHotKey(Switch* hotKey = nullptr, ToneLabel* note = nullptr);
    void quit();

    Store& store_;
    Options options_;
    Updater& updater_;
    DataSourceModel* dataSource_;
    QScrollArea* scroll_;
    QPointer<QWidget> body_;

    std::optional<QString> loginError_;
    std::optional<QString> backupMessage_;
    QString newPortfolio_;
};
