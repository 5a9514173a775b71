#pragma once
// The banner texts for what the start found in the preferences file: the
// file damaged (and kept aside) or unreadable (and left alone), or entries
// of lists that could not be read.
#include <QString>
#include <QStringList>

namespace StartNotice {
// Names the kept copy, which lies beside the preferences file.
QString damaged(const QString& keptAs);
// The file is there but could not be read; it is left as it is.
QString unreadableFile();
// Names the lists ("items", "alerts", …) in words.
QString unreadable(const QStringList& keys);
}  // namespace StartNotice
