#pragma once
// The places of the main panel whose content other parts of the panel build.
// The frame calls each whenever that place must be (re)built and owns what
// it returns.
#include <QWidget>
#include <functional>

#include "records/detail_ref.h"

class ContentView;

// The favorites or portfolio list, with the onboarding cards above it.
QWidget* makeItemList(ContentView& view, QWidget* parent);
// The portfolio summary card of the Portfolio tab.
QWidget* makeSummaryCard(ContentView& view, QWidget* parent);
// The settings page of the side panel.
QWidget* makeSettingsPage(ContentView& view, QWidget* parent);
// A listing's detail in the side panel; `large` in full window; onClose is
// the page's close button.
QWidget* makeDetailView(ContentView& view, const DetailRef& ref, bool startEditing, bool large,
                        std::function<void()> onClose, QWidget* parent);
// Lays a detail view made above out for the full window or the side panel.
void setDetailLarge(QWidget* page, bool large);
