#include "settings/core/backup_files.h"

#include "import/file_problem.h"
#include "platform/user_file.h"
#include "store/store_edits.h"
#include "text/translation.h"

QString BackupFiles::exportTo(const StoreEdits& store, const QString& path) {
    return store.writeBackup(path) ? t(QStringLiteral("Export failed.")) : t(QStringLiteral("Exported."));
}

QString BackupFiles::importFrom(StoreEdits& store, const QString& path) {
    // The import's own reading: a regular file of a backup's size, never a
    // pipe that holds the page.
    const UserFile::Read read = UserFile::read(path);
    if (read.problem != UserFile::Problem::none)
        return t(QStringLiteral("Could not read this file: %1")).arg(FileProblem::text(read, path));
    // The store says which list it could not read, already translated.
    QString rejection;
    return store.importData(read.bytes, &rejection) ? t(QStringLiteral("Imported.")) : rejection;
}
