#include "panel/slots.h"

#include <QLabel>
#include <QVBoxLayout>

#include "detail/detail_view.h"
#include "panel/content_view.h"
#include "panel/item_list.h"
#include "panel/summary_card.h"
#include "ui/import_hint.h"

namespace {
// Stands where a page is still missing; says which one.
QWidget* placeholder(const QString& name, const QString& text, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* layout = new QVBoxLayout(w);
    auto* label = new QLabel(text, w);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(label);
    return w;
}
}  // namespace

QWidget* makeItemList(ContentView& view, QWidget* parent) {
    auto* list = new ItemList(view.state(), parent);
    list->setEmptyExtra(new ImportHint);
    return list;
}

QWidget* makeSummaryCard(ContentView& view, QWidget* parent) { return new SummaryCard(view.state(), parent); }

QWidget* makeSettingsPage(ContentView&, QWidget* parent) {
    return placeholder(QStringLiteral("settingsPagePlaceholder"), QStringLiteral("Settings"), parent);
}

QWidget* makeDetailView(ContentView& view, const DetailRef& ref, bool startEditing, bool large,
                        std::function<void()> onClose, QWidget* parent) {
    return new DetailView(view.store(), ref, startEditing, large, std::move(onClose), parent);
}
