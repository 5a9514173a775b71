#include "panel/page_factories.h"

#include "detail/detail_view.h"
#include "panel/content_view.h"
#include "panel/item_list.h"
#include "panel/summary_card.h"
#include "ui/import_hint.h"
#include "settings/settings_page.h"

QWidget* makeItemList(ContentView& view, QWidget* parent) {
    auto* list = new ItemList(view.state(), view.store(), parent);
    list->setEmptyExtra(new ImportHint);
    return list;
}

QWidget* makeSummaryCard(ContentView& view, QWidget* parent) {
    return new SummaryCard(view.state(), view.store(), parent);
}

QWidget* makeSettingsPage(ContentView& view, QWidget* parent) {
    SettingsPage::Options options;
    options.onClose = [&view] { view.setSide(std::nullopt, false); };
    return new SettingsPage(view.store(), std::move(options), parent);
}

QWidget* makeDetailView(ContentView& view, const DetailRef& ref, bool startEditing, bool large,
                        std::function<void()> onClose, QWidget* parent) {
    return new DetailView(view.store(), ref, startEditing, large, std::move(onClose), parent);
}

void setDetailLarge(QWidget* page, bool large) {
    if (auto* detail = qobject_cast<DetailView*>(page)) detail->setLarge(large);
}
