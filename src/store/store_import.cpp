#include "import/portfolio_import.h"
#include "sources/settings.h"
#include "store/store.h"
#include "store/store_import_host.h"
#include "text/translation.h"

PortfolioImport& Store::importer() {
    if (!importer_) {
        importHost_ = std::make_unique<StoreImportHost>(*this);
        importer_ = std::make_unique<PortfolioImport>(*importHost_);
    }
    return *importer_;
}

void Store::takeUnfinishedImport() {
    unfinishedImport_ = Settings::importsUnderWay.get(defaults());
    if (!unfinishedImport_.isEmpty()) Settings::importsUnderWay.remove(defaults());
}

void Store::setImporting(std::optional<QString> fileName) {
    // A new import supersedes the notice of one cut short.
    if (fileName) unfinishedImport_.clear();
    importing_ = std::move(fileName);
    Q_EMIT importMessageChanged();
}

void Store::dismissUnfinishedImport() {
    unfinishedImport_.clear();
    Q_EMIT importMessageChanged();
}

void Store::importFiles(const QStringList& paths) {
    // The import reports every failure in its text; the task runs on without
    // a holder.
    importer().importFiles(paths);
}

std::optional<QString> Store::importMessage() const {
    // What was imported is in use but would be gone at the next start.
    if (!importMessage_ || !importUnsaved_) return importMessage_;
    return t(QStringLiteral("Not saved: the preferences file could not be written.")) + u'\n' + *importMessage_;
}

void Store::setImportMessage(std::optional<QString> message, bool unsaved) {
    importMessage_ = std::move(message);
    importUnsaved_ = unsaved && importMessage_;
    Q_EMIT importMessageChanged();
}
