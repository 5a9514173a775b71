#pragma once
// The page that shows one listing in the panel's side: header, price block,
// range picker, chart and the sections below, in one scrolling column. Made
// afresh for every listing (and for the editing mode), so its state starts
// over; the Store's caches outlive it.
#include <QWidget>
#include <functional>

#include "detail/core/detail_loader.h"
#include "detail/sections.h"

class QHBoxLayout;
class QScrollArea;
class DetailHeader;
class PriceBlock;
class RangePicker;
class PriceChart;

class DetailView : public QWidget {
    Q_OBJECT

public:
    DetailView(Store& store, DetailRef ref, bool startEditing, bool large, std::function<void()> onClose,
               QWidget* parent = nullptr);

    // Margin of the column and its widest extent in the large layout.
    static int margin(bool large) { return large ? 28 : 20; }
    static constexpr int maxLargeWidth = 980;

    // The full-window layout, or the side panel's: the page stays, with its
    // editor, texts and scroll position.
    void setLarge(bool large);
    bool large() const { return context_.large; }

    DetailLoader& loader() { return loader_; }
    const DetailContext& context() const { return context_; }
    DetailHeader* header() const { return header_; }
    PriceBlock* priceBlock() const { return priceBlock_; }
    RangePicker* rangePicker() const { return picker_; }
    PriceChart* chart() const { return chart_; }
    QWidget* positionSection() const { return position_; }
    QWidget* alertsSection() const { return alerts_; }
    QWidget* performanceSection() const { return performance_; }
    QWidget* statisticsSection() const { return statistics_; }
    QWidget* aboutSection() const { return about_; }
    QWidget* column() const { return column_; }
    QScrollArea* scrollArea() const { return scroll_; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Runs onClose once control is back in the event loop.
    void requestClose();
    void quotesChanged();

    DetailLoader loader_;
    std::function<void()> onClose_;
    DetailContext context_;
    QScrollArea* scroll_;
    QHBoxLayout* centre_;
    QWidget* column_;
    DetailHeader* header_;
    PriceBlock* priceBlock_;
    RangePicker* picker_;
    PriceChart* chart_ = nullptr;
    QWidget* position_;
    QWidget* alerts_;
    QWidget* performance_;
    QWidget* statistics_;
    QWidget* about_;
};
