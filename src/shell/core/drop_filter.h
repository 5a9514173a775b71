#pragma once
// Which dragged files the panel takes for the import: local files whose
// extension, lower-cased, is csv, txt or json.
#include <QList>
#include <QUrl>

namespace StatusDrop {
// The accepted extensions, in order.
inline constexpr const char* extensions[] = {"csv", "txt", "json"};

bool accepts(const QUrl& url);
// The accepted files of a drag, in the drag's order.
QList<QUrl> urls(const QList<QUrl>& dragged);
}  // namespace StatusDrop
