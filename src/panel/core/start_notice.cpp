#include "panel/core/start_notice.h"

#include <QFileInfo>

#include "panel/core/save_failure.h"
#include "text/translation.h"

QString StartNotice::damaged(const QString& keptAs) {
    // The copy lies beside the preferences file: its name fits a banner,
    // where the whole path would not.
    return t(QStringLiteral("The preferences file was damaged; Vendane started afresh and kept it as %1."))
        .arg(QFileInfo(keptAs).fileName());
}

QString StartNotice::unreadableFile() {
    return t(QStringLiteral(
        "The preferences file could not be read; Vendane started afresh and leaves it untouched, so changes are not "
        "saved."));
}

QString StartNotice::unreadable(const QStringList& keys) {
    QStringList lists;
    for (const QString& key : keys)
        if (const QString what = SaveFailure::what(key); !lists.contains(what)) lists << what;
    return t(QStringLiteral("Unreadable entries of your %1 were left out; they are kept in the preferences file."))
        .arg(lists.join(QStringLiteral(", ")));
}
