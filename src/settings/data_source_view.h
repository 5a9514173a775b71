#pragma once
// The data-source page: connecting Google, and the key-based provider with
// its key. The full form is the settings page's "Data source" card; the
// compact form (the intro card's) leaves out the delay note, the "Plans" link
// and the footer, and folds the key part into a disclosure. Its parts carry
// object names ("connectGoogle", "keyField", "saveKey", ...) for tests.
#include <QPointer>
#include <QWidget>

#include "settings/core/data_source_model.h"

class Store;

class DataSourceView : public QWidget {
    Q_OBJECT

public:
    // With a model of its own.
    DataSourceView(Store& store, bool compact, QWidget* parent = nullptr);
    // Showing a model the caller keeps, so that its state outlives a rebuild.
    DataSourceView(Store& store, DataSourceModel* model, bool compact, QWidget* parent = nullptr);
    ~DataSourceView() override;

    DataSourceModel* model() const { return model_; }
    bool compact() const { return compact_; }
    // Whether the compact form's key part is open.
    bool keyShown() const { return showKey_; }

protected:
    void changeEvent(QEvent* event) override;
    // Each time the page comes on screen it reads the spreadsheet's link and
    // whether the provider has a key; the model hears when it leaves.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    QWidget* googleSection();
    QWidget* keySection();
    void sync();
    void leftScreen();

    Store& store_;
    DataSourceModel* model_;
    bool compact_;
    bool showKey_ = false;
    QPointer<QWidget> body_;
    // The model told that this view is on screen; a model its owner deleted
    // first is not told again.
    QPointer<DataSourceModel> shownTo_;
};
