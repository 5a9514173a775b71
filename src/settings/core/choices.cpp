#include "settings/core/choices.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "records/broker.h"
#include "text/translation.h"
#include "store/store_view.h"

QList<Choices::Option> Choices::appearances() {
    return {{t(QStringLiteral("System")), QStringLiteral("system")},
            {t(QStringLiteral("Light")), QStringLiteral("light")},
            {t(QStringLiteral("Dark")), QStringLiteral("dark")}};
}

QList<Choices::Option> Choices::languages() {
    QList<Option> out;
    for (const Languages::Language& l : Languages::languages()) out.append({l.name, l.code});
    return out;
}

QList<Choices::Option> Choices::currencies() {
    QList<Option> out;
    for (const QString& c : StoreView::currencies()) out.append({c, c});
    return out;
}

QList<Choices::Option> Choices::markets() {
    const QString locale = Languages::numberLocale();
    QList<Option> out;
    for (const MarketChoice& m : StoreView::markets()) out.append({regionName(m.code, locale), m.code});
    return out;
}

QList<Choices::Option> Choices::brokers() {
    QList<Option> out;
    for (const Broker& b : Broker::all()) out.append({b.name, b.id});
    return out;
}

QList<QPair<QString, double>> Choices::refreshIntervals() {
    return {{QStringLiteral("15 s"), 15}, {QStringLiteral("30 s"), 30}, {QStringLiteral("1 min"), 60},
            {QStringLiteral("5 min"), 300}};
}

QString Choices::regionName(const QString& code, const QString& locale) {
    const QByteArray region = code.toLatin1();
    const icu::Locale place("", region.constData());
    icu::UnicodeString name;
    place.getDisplayCountry(icu::Locale(locale.toLatin1().constData()), name);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(name.getBuffer()), name.length());
    // ICU answers with the code itself when it knows no name.
    return text.isEmpty() ? code : text;
}

QList<QPair<QString, QString>> Choices::barChips(BarKind kind) {
    QList<QPair<QString, QString>> out;
    for (const CatalogEntry& e : StoreView::catalog())
        if (BarKinds::of(e.symbol) == kind) out.append({e.symbol, e.name});
    return out;
}

QString Choices::versionLine(const QString& version) {
    return t(QStringLiteral("Version")) + u' ' + (version.isEmpty() ? QStringLiteral("\u2013") : version);
}

Choices::HotKeyNote Choices::hotKeyNote(bool wanted, bool registered) {
    if (wanted && !registered)
        return {t(QStringLiteral("Ctrl+Alt+S could not be registered. You can bind \u201Cvendane --toggle\u201D to any "
                                 "key in your desktop's keyboard settings.")),
                true};
    return {t(QStringLiteral("Ctrl+Alt+S opens Vendane from anywhere. Inside: Ctrl+F search, Esc closes the side "
                             "panel.")),
            false};
}
