// Backup export and restore.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/file_keeping.h"
#include "records/record_lists.h"
#include "store/backup.h"
#include "store/store.h"
#include "text/translation.h"

// Turns the store's four lists into one JSON document and back. Export gives nothing if one list
// cannot be encoded, so a partial backup is never produced. Restore parses the whole document into
// a Backup before it touches the store, then assigns the lists through the saving setters and
// starts a refresh. Manual prices and settings are not in the document; of these a restore changes
// only the active portfolio.
std::optional<QByteArray> Backup::toJson() const {
    const auto itemsJson = listToJson(items);
    const auto barJson = listToJson(bar);
    const auto portfoliosJson = listToJson(portfolios);
    const auto alertsJson = listToJson(alerts);
    if (!itemsJson || !barJson || !portfoliosJson || !alertsJson) return std::nullopt;
    // QJsonObject keeps its keys sorted, which gives the document's key order.
    QJsonObject doc;
    doc.insert(QStringLiteral("items"), *itemsJson);
    doc.insert(QStringLiteral("bar"), *barJson);
    doc.insert(QStringLiteral("portfolios"), *portfoliosJson);
    doc.insert(QStringLiteral("alerts"), *alertsJson);
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

namespace {
QString notABackup() { return t(QStringLiteral("This file is not a Vendane backup.")); }

// "alerts, entry 3: no id", or what else keeps one list from being read.
QString listProblem(const QString& list, const QJsonValue& value, const ListProblem& problem) {
    // Tested first, so that an absent key is reported as missing and not as a value of the wrong
    // type.
    if (value.isUndefined()) return t(QStringLiteral("%1: missing")).arg(list);
    if (!problem.index) return t(QStringLiteral("%1: not a list")).arg(list);
    // People count from one: index 2 is shown as entry 3.
    const QString entry = QString::number(*problem.index + 1);
    const JsonProblem& why = problem.element;
    if (why.key.isEmpty()) return t(QStringLiteral("%1, entry %2: not a record")).arg(list, entry);
    return t(why.missing ? QStringLiteral("%1, entry %2: no %3") : QStringLiteral("%1, entry %2: unreadable %3"))
        .arg(list, entry, why.key);
}

// One list of the document, or nothing with the reason in *rejection.
template <class R>
std::optional<QList<R>> readList(const QJsonObject& doc, const char* name, QString* rejection) {
    const QString list = QString::fromLatin1(name);
    const QJsonValue value = doc.value(list);
    ListProblem problem;
    std::optional<QList<R>> read = listFromJsonWithProblem<R>(value, problem);
    // Only an empty text is filled, so the first faulty list is the one named: with both bar and
    // alerts unreadable, the user reads about bar.
    if (!read && rejection && rejection->isEmpty())
        *rejection = t(QStringLiteral("This file is not a Vendane backup (%1).")).arg(listProblem(list, value, problem));
    return read;
}
}  // namespace

std::optional<Backup> Backup::fromJson(const QByteArray& data, QString* rejection) {
    // readList writes only into an empty text, so one left from an earlier call would hide the new
    // reason.
    if (rejection) rejection->clear();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        if (rejection) *rejection = notABackup();
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    auto items = readList<Item>(o, "items", rejection);
    auto bar = readList<Item>(o, "bar", rejection);
    auto portfolios = readList<Portfolio>(o, "portfolios", rejection);
    auto alerts = readList<PriceAlert>(o, "alerts", rejection);
    // One unreadable list rejects the document, while an empty list is a valid value and passes.
    if (!items || !bar || !portfolios || !alerts) return std::nullopt;
    return Backup{std::move(*items), std::move(*bar), std::move(*portfolios), std::move(*alerts)};
}

std::optional<QByteArray> Store::exportData() const {
    // The order must follow Backup's members: items and bar have the same type, so swapping them
    // would still compile.
    return Backup{items_, indices_, portfolios_, alerts_}.toJson();
}

bool Store::importData(const QByteArray& data, QString* rejection) {
    std::optional<Backup> backup = Backup::fromJson(data, rejection);
    if (!backup) return false;
    // Old lists or new ones on disk, never some of each.
    saveTurnInOneWrite();
    setItems(std::move(backup->items));
    setIndices(std::move(backup->bar));
    // A backup without portfolios still leaves one, with the id "main", to hold positions.
    if (backup->portfolios.isEmpty())
        setPortfolios({Portfolio{QStringLiteral("main"), QStringLiteral("Main")}});
    else
        setPortfolios(std::move(backup->portfolios));
    setAlerts(std::move(backup->alerts));
    // The id chosen before may not exist among the restored portfolios; "all" fits whatever the
    // backup brought.
    setActivePortfolio(QStringLiteral("all"));
    startRefresh();
    return true;
}

// An empty result means success here, the reverse of exportData, where it means failure.
std::optional<QString> Store::writeBackup(const QString& path) const {
    const std::optional<QByteArray> data = exportData();
    if (!data) return t(QStringLiteral("The backup could not be written."));
    // The earlier file stays until the new one is complete.
    FileKeeping::removeStale(path);
    return FileKeeping::replace(path, *data);
}
