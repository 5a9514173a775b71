#pragma once
// The version feed the updater reads: a small JSON document at
// <update base>/updates/linux.json, {"version": "1.2.0", "page": "https://…"}.
// The updater only compares versions and offers the download page; it never
// downloads or runs anything.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

struct UpdateInfo {
    QString version;  // digits and dots only
    QUrl page;        // where the user downloads it

    friend bool operator==(const UpdateInfo&, const UpdateInfo&) = default;
};

namespace UpdateFeed {
// The feed's address.
QByteArray url();
// The download page offered when the feed names none it may name.
QUrl defaultPage();

// Reads a feed document. ParseError when it is not a JSON object with a
// version of one to four dot-separated numbers. A page that is not https (or
// http on 127.0.0.1), or carries user info, is replaced by defaultPage(), so
// the feed can never make the browser open some other kind of address.
UpdateInfo parse(const QByteArray& body);

// Compares dotted versions number by number, missing parts as 0:
// negative when a < b, 0 when equal, positive when a > b.
int compare(const QString& a, const QString& b);

// Fetches and reads the feed, on the network's thread. TransportError without
// an answer, ParseError for any status but 200 and for an unreadable
// document.
QCoro::Task<UpdateInfo> fetch();
}  // namespace UpdateFeed
