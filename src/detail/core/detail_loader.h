#pragma once
// The two loads of a detail page: the chart of the chosen range and the
// extras (a missing quote, the ten-year history, the summary), each served
// from the store's detail caches while fresh. Results that arrive after the
// page moved on (another range) or went away are dropped; the caches still
// keep them under their own key.
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "detail/core/detail_state.h"
#include "records/detail_ref.h"
#include "store/store_edits.h"

namespace DetailCache {
// How long an entry is fresh, in seconds.
inline constexpr qint64 chartSeconds = 60;
inline constexpr qint64 extrasSeconds = 3600;
// "AAPL|1T": the symbol and the range's raw value.
QString chartKey(const QString& symbol, ChartRange range);
// Whether an entry stored at `storedMs` (Clock::monotonicMs) is younger than
// `seconds`.
bool fresh(qint64 storedMs, qint64 seconds);
}  // namespace DetailCache

class DetailLoader : public QObject {
    Q_OBJECT

public:
    DetailLoader(StoreEdits& store, DetailRef ref, QObject* parent = nullptr);

    const DetailState& state() const { return state_; }
    const DetailRef& ref() const { return ref_; }
    StoreEdits& store() const { return *store_; }

    // Starts both loads (once per page).
    void start();
    // Picks a range and loads its chart; the same range does nothing.
    void setRange(ChartRange range);
    // The page came on screen again: a chart that got no answer is asked
    // for again.
    void shown();
    // The chart point under the pointer; out-of-series positions count as none.
    void setSelected(std::optional<int> position);

    // The loads themselves, for tests that await them.
    QCoro::Task<> loadChart();
    QCoro::Task<> loadExtras();

Q_SIGNALS:
    // history, loadingChart, chartError or the range changed.
    void chartChanged();
    void selectedChanged();
    // longHistory, summary, longError or extrasDone changed.
    void extrasChanged();

private:
    QPointer<StoreEdits> store_;
    DetailRef ref_;
    DetailState state_;
    // Each chart load takes the next number; only the latest writes the state.
    quint64 chartRun_ = 0;
};
