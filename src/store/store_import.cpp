#include "import/portfolio_import.h"
#include "store/store.h"
#include "store/store_import_host.h"

PortfolioImport& Store::importer() {
    if (!importer_) {
        importHost_ = std::make_unique<StoreImportHost>(*this);
        importer_ = std::make_unique<PortfolioImport>(*importHost_);
    }
    return *importer_;
}

void Store::importFiles(const QStringList& paths) {
    // The import reports every failure in its text; the task runs on without
    // a holder.
    importer().importFiles(paths);
}
