// The translation loader over a fuzzed language file, and over a fuzzed
// master file.
#include <QDir>
#include <QFile>

#include "fuzz_support.h"
#include "text/translation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::start();
    static const QByteArray english = [] {
        QFile file(QStringLiteral(":/i18n/en.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const QString dir = Fuzz::scratch() + QStringLiteral("/i18n");
    QDir().mkpath(dir);
    Languages::setFolder(dir);
    const QByteArray input = Fuzz::bytes(data, size);

    const QString en = dir + QStringLiteral("/en.txt");
    if (!Fuzz::put(en, english) || !Fuzz::put(dir + QStringLiteral("/de.txt"), input)) return 0;
    const auto table = Languages::load(QStringLiteral("de"));
    for (auto it = table.begin(); it != table.end(); ++it)
        Fuzz::check(!it.key().isEmpty() && !it.value().isEmpty(), "an empty text in the table");
    Languages::setLang(QStringLiteral("de"));
    (void)t(QStringLiteral("Imported."));

    if (!Fuzz::put(en, input) || !Fuzz::put(dir + QStringLiteral("/fr.txt"), english)) return 0;
    (void)Languages::load(QStringLiteral("fr"));
    Languages::setLang(QStringLiteral("en"));
    return 0;
}
