#pragma once
// Free Google Finance quotes through a private spreadsheet in the user's own
// Google account: one row of GOOGLEFINANCE formulas per symbol, read back as a
// whole. One shared object runs one fetch at a time: callers queue their
// symbols, the requests that arrive within a short gathering pause share one
// fetch (every caller awaits the same one), the sheet is cached for 120 s while
// a market is open (1800 s otherwise) and fetching stops for a while when
// Google limits requests or does not answer.
//
// The fetching functions are coroutines on the network's thread.
#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "sources/errors.h"

class GoogleSheet {
public:
    // One spreadsheet row as the service evaluated it.
    struct Row {
        std::optional<double> price;
        std::optional<double> previousClose;
        std::optional<QString> name;
        std::optional<QString> currency;  // "GBp" and "ZAc" for the minor units
        std::optional<QDateTime> time;    // last trade
        std::optional<double> high;
        std::optional<double> low;
        std::optional<double> open;
        std::optional<double> volume;
        std::optional<double> marketCap;
        std::optional<double> pe;
        std::optional<double> eps;
        std::optional<double> high52;
        std::optional<double> low52;
        // When the sheet was read, on Clock::monotonicMs(); a cached row
        // keeps the time of that read.
        std::optional<qint64> receivedMs;
        // Handed out from the cache while backed off, although it was due to
        // be read again.
        bool overdue = false;
    };
    using Rows = std::map<QString, Row>;
    // How the object pauses; tests replace it to control the timing.
    using Sleep = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

    static GoogleSheet& shared();
    // Seconds in [0, 20], drawn once per process; added to both freshness
    // limits and to every back-off.
    static double jitter();
    // The 14 GOOGLEFINANCE attributes of columns C to P.
    static const QStringList& fields();

    explicit GoogleSheet(Sleep sleep = {});
    GoogleSheet(const GoogleSheet&) = delete;
    GoogleSheet& operator=(const GoogleSheet&) = delete;

    // The symbol's row, always with a price. MarketError unsupported (no
    // Google ticker, no price), busy or googleUnreachable (backed off,
    // nothing cached), or the fetch's error; a fetch that got no answer
    // fails with googleUnreachable. Backed off, a cached row that is no
    // longer fresh is handed out marked overdue.
    QCoro::Task<Row> row(QString symbol);
    // Makes the rows of these symbols present and fresh with one fetch.
    // Symbols without a Google ticker are ignored. Backed off, it fails with
    // what holds it back unless every row is cached and fresh: rows it cannot
    // read again are no success.
    QCoro::Task<> prefetch(QStringList symbols);
    // The browser link of the spreadsheet, none while there is none.
    std::optional<QUrl> sheetURL() const;
    // Forgets the spreadsheet and the cached rows; the back-off stays.
    void reset();
    // Google answered (a sign-in went through): a pause for Google not
    // answering ends at once; one for its rate limit stays.
    void reachable();
    // Replaces how the object pauses; only while nothing runs (tests).
    void setSleep(Sleep sleep);
    // How many symbols wait for the next fetch.
    int queued() const;
    // A fetch is under way.
    bool fetching() const { return inflight_ != nullptr; }

    // The 16 cells of a symbol on sheet row `row`: symbol and ticker as
    // literal text, then one formula per attribute.
    static QStringList line(const QString& symbol, int row);
    // The rows of a values answer, keyed by column A.
    static Rows parse(const QJsonObject& answer);

private:
    // The fetch in flight; everyone who waits for it gets its outcome.
    struct Flight {
        bool done = false;
        std::exception_ptr error;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct Landing;

    bool fresh(const QStringList& symbols) const;
    bool blocked() const;
    QCoro::Task<> load();
    QCoro::Task<> fly(std::shared_ptr<Flight> flight);
    QCoro::Task<> run();
    QCoro::Task<> fetch(QSet<QString> batch);
    QCoro::Task<QString> ensureSheet();
    QCoro::Task<> write(QStringList add);
    QCoro::Task<Rows> read();
    QCoro::Task<QJsonObject> call(QByteArray method, QString path, QList<QPair<QString, QString>> query,
                                  std::optional<QJsonObject> body, bool retry = true);

    Sleep sleep_;
    // Ages and waits on Clock::monotonicMs(): a wall clock set back or
    // forward neither holds the rows or a pause longer nor ends them early.
    QMap<QString, qint64> lastUsed_;
    Rows cache_;
    std::optional<qint64> cacheMs_;  // none: never read
    QSet<QString> pending_;
    std::shared_ptr<Flight> inflight_;
    std::optional<qint64> blockedUntilMs_;  // none: not blocked
    // What a caller hears while blocked: busy, or googleUnreachable.
    MarketError::Case blockedBy_ = MarketError::busy;
    double backoff_ = 0;
};
