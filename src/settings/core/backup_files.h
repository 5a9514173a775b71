#pragma once
// The backup card's file work: writing the backup document to a chosen file
// and restoring from one. Each returns the card's result line, translated.
#include <QString>

class StoreEdits;

namespace BackupFiles {
// The name the save dialog proposes.
inline constexpr char proposedName[] = "Vendane-Backup.json";

// "Exported." or "Export failed."; the earlier file stays until the new one
// is complete.
QString exportTo(const StoreEdits& store, const QString& path);
// "Imported.", "This file is not a Vendane backup." with the list the store
// could not read (the store unchanged), or "Could not read this file: <the
// file and why>".
QString importFrom(StoreEdits& store, const QString& path);
}  // namespace BackupFiles
