#include "panel/core/import_notice.h"

#include "text/translation.h"

std::optional<QString> ImportNotice::text(const std::optional<QString>& importing, const std::optional<QString>& report,
                                          const QStringList& unfinished) {
    if (importing) return t(QString::fromUtf8("Importing %1 …")).arg(*importing);
    if (report) return report;
    if (unfinished.isEmpty()) return std::nullopt;
    return t(QStringLiteral("The import of %1 did not finish: Vendane ended while it ran. Please import the file "
                            "again."))
        .arg(unfinished.join(QStringLiteral(", ")));
}
