#pragma once
// Errors of the data layer. All derive from QException so that they also
// cross from a worker thread back to the awaiting coroutine with their type.
#include <QException>
#include <QString>
#include <chrono>
#include <optional>

// The closed vocabulary of data problems; the English message is also the
// translation key.
class MarketError : public QException {
public:
    enum Case {
        noKey,
        invalidKey,
        notInPlan,
        limit,
        busy,
        sourceBusy,
        unsupported,
        noSource,
        googleLost,
        chartNeedsKey,
        keyringUnread,
        // A refresh in which no source answered: what is shown is older.
        unreachable,
        googleUnreachable,
    };
    static constexpr int caseCount = 13;

    MarketError(Case c) : case_(c) {}  // NOLINT: implicit on purpose, `throw MarketError(MarketError::limit)`
    // A rate limit with the wait the service asked for.
    MarketError(Case c, std::optional<std::chrono::seconds> retryAfter) : case_(c), retryAfter_(retryAfter) {}
    Case kind() const { return case_; }
    // How long the service asked to wait before the next request, when it
    // said so.
    std::optional<std::chrono::seconds> retryAfter() const { return retryAfter_; }
    // A limit whose end is minutes away at most (a plan counted per minute, a
    // short Retry-After): quotes come back by themselves, the day is not spent.
    bool passing() const;
    // The service says it does not offer what was asked (not in the plan, a
    // listing it does not know, no key or no source for it): asking again
    // gets the same answer until the setup changes. A limit, an outage or a
    // busy source says nothing of the kind.
    bool notOffered() const;
    // The case's message; a passing limit says it is brief.
    QString message() const;
    static QString message(Case c);
    static QString passingLimitMessage();

    const char* what() const noexcept override;
    void raise() const override { throw *this; }
    MarketError* clone() const override { return new MarketError(*this); }

    friend bool operator==(const MarketError& a, const MarketError& b) { return a.case_ == b.case_; }

private:
    Case case_;
    std::optional<std::chrono::seconds> retryAfter_;
};

// A request that got no usable answer: no connection, host not found, TLS
// failure, time-out, an answer over the size limit, or a server error (HTTP
// 5xx, whatever its body). Carries no URL, so no key can leak through it.
class TransportError : public QException {
public:
    enum Kind { connection, timeout, tls, other, tooLarge, server };
    TransportError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}
    Kind kind() const { return kind_; }
    QString detail() const { return detail_; }

    const char* what() const noexcept override { return "transport error"; }
    void raise() const override { throw *this; }
    TransportError* clone() const override { return new TransportError(*this); }

private:
    Kind kind_;
    QString detail_;
};

// An answer whose body could not be read as the expected format.
class ParseError : public QException {
public:
    explicit ParseError(QString detail = {}) : detail_(std::move(detail)) {}
    QString detail() const { return detail_; }

    const char* what() const noexcept override { return "unreadable answer"; }
    void raise() const override { throw *this; }
    ParseError* clone() const override { return new ParseError(*this); }

private:
    QString detail_;
};

inline size_t qHash(MarketError::Case c, size_t seed = 0) noexcept { return ::qHash(int(c), seed); }
inline size_t qHash(const MarketError& e, size_t seed = 0) noexcept { return qHash(e.kind(), seed); }
