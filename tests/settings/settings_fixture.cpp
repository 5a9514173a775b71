/*
 * Builds the closed surroundings in which the settings tests run, and the helpers that lay out and
 * photograph widgets. The fixture's constructor redirects the config home and the hot key before a
 * test body starts, and its destructor puts back what the process shares. A store made afterwards
 * gets its data through the callbacks of the quiet market. The fake providers are reached through
 * environment variables, so they must exist before a key is tested. The widget helpers run the
 * event loop themselves because layouts settle only there.
 */
#include "settings_fixture.h"

#include <QStyleFactory>

#include "platform/hot_key.h"
#include "text/translation.h"
#include "ui/theme.h"
#include "support/as_task.h"

MarketAccess QuietMarket::access() const {
    // The callback shares ownership of the problem instead of holding the market itself, so a
    // later setIssue() still reaches a store that was built earlier.
    auto issue = issue_;
    MarketAccess m;
    m.quote = asTask([](const QString&) -> Quote { throw MarketError(MarketError::unsupported); });
    m.search = asTask([](const QString&) { return QList<SearchResult>(); });
    m.prefetch = asTask([](const QStringList&) {});
    m.summary = asTask([](const QString&) -> QJsonObject { throw MarketError(MarketError::unsupported); });
    m.issue = [issue] { return issue->get(); };
    m.rate = asTask([](const QString&) -> std::optional<double> { return std::nullopt; });
    m.convert = asTask([](double, const QString&, const QString&) -> std::optional<double> { return std::nullopt; });
    return m;
}

namespace {
void answerProbe(const std::string& key, httplib::Response& res) {
    const auto fail = [&res](int status) {
        res.status = status;
        res.set_content(R"({"message":"no"})", "application/json");
    };
    // Page keys are tried first, in table order, so of two pages with the same status the first
    // one answers.
    for (const WebPage& page : kWebPages)
        if (key == pageKey(page).toStdString()) {
            res.status = page.status;
            res.set_content(page.body, "text/html");
            return;
        }
    if (key == "bad") return fail(401);
    if (key == "plan") return fail(403);
    if (key == "spent") return fail(429);
    // A key that is not listed is refused exactly like "bad".
    if (key != "good") return fail(401);
    // One body serves both services: "close" and "previousClose" are the names EODHD uses, "c" and
    // "pc" those of Finnhub.
    res.set_content(R"({"code":"AAPL.US","close":187.5,"previousClose":185,"c":187.5,"pc":185})", "application/json");
}
}  // namespace

FakeProviders::FakeProviders() {
    eod.on("GET", "/api/real-time/AAPL.US", [](const httplib::Request& req, httplib::Response& res) {
        answerProbe(req.get_param_value("api_token"), res);
    });
    finn.on("GET", "/api/v1/quote", [](const httplib::Request& req, httplib::Response& res) {
        answerProbe(req.get_param_value("token"), res);
    });
    qputenv("VENDANE_EODHD_URL", QByteArray::fromStdString(eod.url()));
    qputenv("VENDANE_FINNHUB_URL", QByteArray::fromStdString(finn.url()));
}

FakeProviders::~FakeProviders() {
    qputenv("VENDANE_EODHD_URL", "http://127.0.0.1:9");
    qputenv("VENDANE_FINNHUB_URL", "http://127.0.0.1:9");
}

// The old value is read in the initializer list, before the body overwrites it.
SettingsTest::SettingsTest() : previousHome_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
    Languages::setLang(QStringLiteral("en"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    useDark(false);
    HotKey::shared().setBackend([](bool) { return true; });
}

SettingsTest::~SettingsTest() {
    HotKey::shared().setBackend({});
    Languages::setLang(QStringLiteral("en"));
    qputenv("XDG_CONFIG_HOME", previousHome_);
}

std::unique_ptr<Store> SettingsTest::makeStore() {
    auto store = std::make_unique<Store>(market.access());
    store->startPlatform();
    // Lets the work queued by the start begin. Asked at once, loading() could be false merely
    // because nothing had started.
    drain(20);
    EXPECT_TRUE(spinUntil([&] { return !store->loading(); }));
    return store;
}

void fit(QWidget& w) {
    QApplication::processEvents();
    // Wrapped text gets taller as the widget gets narrower, so the height is asked for the current
    // width where the layout supports that.
    const int height = w.hasHeightForWidth() ? w.heightForWidth(w.width()) : w.sizeHint().height();
    w.setFixedHeight(std::max(height, w.minimumSizeHint().height()));
    QApplication::processEvents();
}

void present(QWidget& w, int width) {
    // The width must be fixed before fit() runs, since the height is derived from it.
    w.setFixedWidth(width);
    w.show();
    fit(w);
}

void snapshot(QWidget& w, const QString& name) {
    QApplication::processEvents();
    // At twice the size, on the window's colour, as a sharp screen shows it.
    const auto render = [&w](const QRect& part, const QString& file) {
        QImage image(part.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        // DrawChildren alone does not paint the window's background, so the colour has to be laid
        // down first.
        image.fill(w.palette().color(QPalette::Window));
        w.render(&image, QPoint(), QRegion(part), QWidget::DrawChildren);
        image.save(QStringLiteral(QT_TESTCASE_BUILDDIR "/") + file + QStringLiteral(".png"));
    };
    render(w.rect(), name);
    // A tall page also in slices, each readable on its own.
    constexpr int slice = 560;
    // Slices start above a height of 840. A page 900 high gives "-1" with 560 rows and "-2" with
    // the remaining 340.
    if (w.height() > slice * 3 / 2)
        for (int top = 0, n = 1; top < w.height(); top += slice, ++n)
            render(QRect(0, top, w.width(), std::min(slice, w.height() - top)), name + QStringLiteral("-%1").arg(n));
}

void useDark(bool dark) { QApplication::setPalette(dark ? Theme::dark() : Theme::light()); }
