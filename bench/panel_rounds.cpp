// Rounds of use: the panel opened, a favorite's detail page opened, both
// closed again, 200 times (or as many as the first argument says), with 100
// favorites refreshed every 30 s from a fake EODHD and ECB on 127.0.0.1.
// Prints the resident and anonymous memory, the heap in use and the threads
// after the first round, after the last and 10 s later at rest, and the
// growth. Target: under 1 MB of growth after the first round, threads flat.
//
// `bench_panel_rounds combined [rounds] [warm-up] [refreshes]` runs combined rounds
// instead, with 300 favorites (4 held) refreshed every 15 s from a fake
// Finnhub that answers one request in ten with a server error: the panel
// opened, one of 6 favorites' detail opened and closed, Settings opened,
// scrolled and closed, one of 8 searches typed and cleared, the Portfolio
// tab and back, the panel closed. The warm-up (8 rounds unless given) fills
// every cache those can fill; the figures are taken after it. With
// refreshes (0 unless given), that many refreshes pass at each step of a
// round (panel, detail, Settings, results, Portfolio tab, closed), as they
// do at a user's pace: prices change at each, so the day's samples fill up
// to their own limit per symbol first (50 warm-up rounds at 1). Either mode
// then names the classes whose number of live QObjects changed.
//
// The fake services run in a child process, so that their threads and heap
// are not counted. Runs on the offscreen platform unless another is set.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUrlQuery>
#include <cstdio>
#include <atomic>
#include <map>
#include <mutex>
#include <unordered_set>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "detail/detail_view.h"
#include "detail/price_chart.h"
#include "market/market_sources.h"
#include "panel/content_view.h"
#include "panel_bench.h"
#include "platform/memory.h"
#include "platform/prefs.h"
#include "panel/search_area.h"
#include "shell/panel_window.h"
#include "sources/ecb.h"
#include "sources/symbol_info.h"
#include "store/store.h"
#include "support/ecb_file.h"
#include "support/fake_service.h"
#include "text/translation.h"
#include "ui/theme.h"

using namespace Qt::StringLiterals;

namespace {
int favorites = 100;
constexpr int kHeld = 4;  // favorites with a position
int pages = 100;          // how many different favorites the rounds open
// What combined rounds open and type, in turn.
constexpr int kCombinedPages = 6;
const char* const kQueries[] = {"apple", "micro", "bank", "nestle", "tesla", "gold", "energy", "swiss"};

// The fake EODHD and ECB: quotes, intraday and daily closes up to today,
// no dividends, a small fundamentals record.
void serve(int portOut) {
    FakeService eod(8);
    eod.on("GET", "^/api/real-time/.*", [](const httplib::Request& req, httplib::Response& res) {
        const std::string code = req.path.substr(std::string("/api/real-time/").size());
        const double close = 100 + double(std::hash<std::string>()(code) % 900) / 10;
        res.set_content(R"({"code":")" + code + R"(","timestamp":)" +
                            std::to_string(QDateTime::currentSecsSinceEpoch() - 60) + R"(,"close":)" +
                            std::to_string(close) + R"(,"previousClose":)" + std::to_string(close * 0.99) +
                            R"(,"open":100,"high":110,"low":95,"volume":12345})",
                        "application/json");
    });
    eod.on("GET", "^/api/intraday/.*", [](const httplib::Request&, httplib::Response& res) {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        std::string body = "[";
        for (int i = 0; i < 78; ++i) {
            if (i) body += ',';
            body += R"({"timestamp":)" + std::to_string(now - (78 - i) * 300);
            body += R"(,"close":)" + std::to_string(100 + (i % 7)) + "}";
        }
        res.set_content(body + "]", "application/json");
    });
    eod.on("GET", "^/api/eod/.*", [](const httplib::Request& req, httplib::Response& res) {
        const QDate today = QDate::currentDate();
        QDate day = QDate::fromString(QString::fromStdString(req.get_param_value("from")), Qt::ISODate);
        if (!day.isValid() || day.daysTo(today) > 3700) day = today.addYears(-10);
        std::string body = "[";
        for (int i = 0; day <= today; day = day.addDays(1), ++i) {
            if (day.dayOfWeek() > 5) continue;
            if (body.size() > 1) body += ',';
            body += R"({"date":")" + day.toString(Qt::ISODate).toStdString();
            body += R"(","close":)" + std::to_string(90 + (i % 23)) + "}";
        }
        res.set_content(body + "]", "application/json");
    });
    eod.reply("GET", "^/api/div/.*", 200, "[]");
    // A handful of hits per query, named after it.
    eod.on("GET", "^/api/search/.*", [](const httplib::Request& req, httplib::Response& res) {
        const std::string query = req.path.substr(std::string("/api/search/").size());
        std::string body = "[";
        for (int i = 0; i < 6; ++i) {
            if (i) body += ',';
            body += R"({"Code":")" + query.substr(0, 4) + std::to_string(i) + R"(","Exchange":")" +
                    (i % 2 ? "XETRA" : "US") + R"(","Name":")" + query + " Holding " + std::to_string(i) +
                    R"(","Type":"Common Stock","Country":"USA","Currency":"USD","ISIN":"US000000000)" +
                    std::to_string(i) + R"("})";
        }
        res.set_content(body + "]", "application/json");
    });
    eod.reply("GET", "^/api/fundamentals/.*", 200,
              R"({"General":{"Name":"Company"},"Highlights":{"MarketCapitalization":1000000000,"PERatio":20},)"
              R"("Valuation":{"ForwardPE":18},"Technicals":{"Beta":1.1}})");
    FakeService ecb;
    ecb.reply("GET", kEcbRatesPath, 200, ecbFile("2026-12-15", {{"USD", "1.10"}, {"CHF", "0.95"}}), "text/xml");
    // Finnhub, as the combined rounds use it, with one answer in ten a
    // server error.
    FakeService finn(8);
    auto served = std::make_shared<std::atomic<int>>(0);
    const auto failing = [served](httplib::Response& res) {
        if (++*served % 10) return false;
        res.status = 503;
        res.set_content("<html><body><h1>503 Service Temporarily Unavailable</h1></body></html>", "text/html");
        return true;
    };
    const auto closeOf = [](const std::string& symbol) {
        return 100 + double(std::hash<std::string>()(symbol) % 900) / 10;
    };
    finn.on("GET", "/api/v1/quote", [=](const httplib::Request& req, httplib::Response& res) {
        if (failing(res)) return;
        const double close = closeOf(req.get_param_value("symbol"));
        res.set_content(R"({"c":)" + std::to_string(close + double(std::rand() % 100) / 100) + R"(,"pc":)" +
                            std::to_string(close * 0.99) + R"(,"o":100,"h":110,"l":95,"d":1,"dp":1,"t":)" +
                            std::to_string(QDateTime::currentSecsSinceEpoch() - 60) + "}",
                        "application/json");
    });
    finn.on("GET", "/api/v1/stock/candle", [=](const httplib::Request& req, httplib::Response& res) {
        if (failing(res)) return;
        const qint64 from = std::atoll(req.get_param_value("from").c_str());
        const qint64 to = std::atoll(req.get_param_value("to").c_str());
        const int n = to - from > 86400 * 400 ? 2500 : 250;
        std::string closes, times;
        for (int i = 0; i < n; ++i) {
            if (i) closes += ',', times += ',';
            closes += std::to_string(90 + (i % 23));
            times += std::to_string(from + (to - from) * i / (n - 1));
        }
        res.set_content(R"({"s":"ok","c":[)" + closes + R"(],"t":[)" + times + "]}", "application/json");
    });
    finn.on("GET", "/api/v1/stock/metric", [=](const httplib::Request& req, httplib::Response& res) {
        if (failing(res)) return;
        res.set_content(R"({"metric":{"52WeekHigh":120,"52WeekLow":80,"beta":1.1,"peTTM":20,"epsTTM":5},)"
                        R"("metricType":"all","symbol":")" +
                            req.get_param_value("symbol") + R"(","series":{}})",
                        "application/json");
    });
    finn.on("GET", "/api/v1/stock/profile2", [=](const httplib::Request& req, httplib::Response& res) {
        if (failing(res)) return;
        res.set_content(R"({"country":"US","currency":"USD","exchange":"NASDAQ NMS - GLOBAL MARKET","name":"Company",)"
                        R"("ticker":")" +
                            req.get_param_value("symbol") + R"(","marketCapitalization":150000})",
                        "application/json");
    });
    finn.on("GET", "/api/v1/search", [=](const httplib::Request& req, httplib::Response& res) {
        if (failing(res)) return;
        const std::string query = req.get_param_value("q");
        std::string body = R"({"count":6,"result":[)";
        for (int i = 0; i < 6; ++i) {
            if (i) body += ',';
            body += R"({"description":")" + query + " holding " + std::to_string(i) + R"(","displaySymbol":")" +
                    query.substr(0, 3) + std::to_string(i) + R"(","symbol":")" + query.substr(0, 3) +
                    std::to_string(i) + (i % 2 ? ".DE" : "") + R"(","type":"Common Stock"})";
        }
        res.set_content(body + "]}", "application/json");
    });
    const int ports[3] = {eod.port(), ecb.port(), finn.port()};
    if (write(portOut, ports, sizeof ports) != sizeof ports) _exit(1);
    close(portOut);
    // Serves until the parent ends it.
    for (;;) pause();
}

// The live QObjects, through Qt's hooks for debugging tools (as GammaRay
// uses them): what is still referenced yet grows shows here by class.
extern "C" Q_DECL_IMPORT quintptr qtHookData[];
enum Hook { addQObject = 3, removeQObject = 4 };
std::mutex liveMutex;
std::unordered_set<QObject*>& live() {
    static auto* objects = new std::unordered_set<QObject*>;
    return *objects;
}
void added(QObject* o) {
    std::lock_guard lock(liveMutex);
    live().insert(o);
}
void removed(QObject* o) {
    std::lock_guard lock(liveMutex);
    live().erase(o);
}
void countObjects() {
    qtHookData[addQObject] = reinterpret_cast<quintptr>(&added);
    qtHookData[removeQObject] = reinterpret_cast<quintptr>(&removed);
}
// Live objects by class name, and "(all)".
std::map<std::string, int> census() {
    std::lock_guard lock(liveMutex);
    std::map<std::string, int> out;
    for (QObject* o : live()) ++out[o->metaObject()->className()];
    out["(all)"] = int(live().size());
    return out;
}

struct Figures {
    double residentMb = 0;
    double anonymousMb = 0;
    int threads = 0;
    double heapMb = 0;      // what the allocator has handed out, in use
    double heapFreeMb = 0;  // freed, but kept by the allocator
    QStringList threadNames;
};

QStringList threadNames() {
    QStringList names;
    for (const QString& task : QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(u"/proc/self/task/%1/comm"_s.arg(task));
        if (comm.open(QIODevice::ReadOnly)) names << QString::fromUtf8(comm.readAll().trimmed());
    }
    names.sort();
    return names;
}

// The names in `after` beyond those in `before`.
QStringList added(QStringList before, const QStringList& after) {
    QStringList out;
    for (const QString& name : after)
        if (!before.removeOne(name)) out << name;
    return out;
}

Figures measure() {
    Figures f;
    QFile status(u"/proc/self/status"_s);
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const auto kb = [&line] { return line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toDouble(); };
            if (line.startsWith("VmRSS:")) f.residentMb = kb() / 1024;
            if (line.startsWith("RssAnon:")) f.anonymousMb = kb() / 1024;
            if (line.startsWith("Threads:")) f.threads = int(kb());
        }
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    malloc_trim(0);
    const struct mallinfo2 m = mallinfo2();
    f.heapMb = double(m.uordblks + m.hblkhd) / (1024 * 1024);
    f.heapFreeMb = double(m.fordblks) / (1024 * 1024);
#endif
    f.threadNames = threadNames();
    return f;
}

void print(const char* label, const Figures& f) {
    std::printf("%-22s %12.1f %13.1f %8d %15.1f %15.1f\n", label, f.residentMb, f.anonymousMb, f.threads, f.heapMb,
                f.heapFreeMb);
}

// Runs the event loop as the application's own would, with the deletions
// it does on return, which processEvents() alone leaves waiting.
void spin() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool spinUntil(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        spin();
    }
    return true;
}

void spinFor(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) spin();
}

// One round: the panel opens, then a favorite's page, which loads its chart
// and extras; the page closes, then the panel.
void round(PanelWindow& panel, ContentView& view, int n) {
    PaintProbe panelPaint(&view);
    panel.open(QRectF());
    panelPaint.waitForPaint();
    view.open(u"S%1"_s.arg(n % pages, 3, 10, QLatin1Char('0')), u"Company %1"_s.arg(n % pages), false);
    auto* page = qobject_cast<DetailView*>(view.sidePage());
    if (page) {
        spinUntil([&] { return page->loader().state().extrasDone && !page->loader().state().loadingChart; }, 5000);
        PaintProbe pagePaint(page->chart());
        page->chart()->update();
        pagePaint.waitForPaint();
    }
    view.setSide(std::nullopt, false);
    spinFor(20);
    panel.dismiss();
    // Closed a moment, as between two uses.
    spinFor(PanelWindow::restMs + 50);
}

int refreshes = 0;  // per step of a combined round

// Lets refreshes pass, each to its end.
void passRefreshes(Store& store) {
    for (int i = 0; i < refreshes; ++i) {
        store.refresh();
        spinUntil([&] { return !store.loading(); }, 10000);
        spin();
    }
}

// One combined round: every part of the panel in turn, as a user who keeps
// the application open for weeks goes through it.
void combinedRound(PanelWindow& panel, ContentView& view, int n) {
    PaintProbe panelPaint(&view);
    panel.open(QRectF());
    panelPaint.waitForPaint();
    passRefreshes(view.store());

    const int page = n % kCombinedPages;
    view.open(u"S%1"_s.arg(page, 3, 10, QLatin1Char('0')), u"Company %1"_s.arg(page), false);
    if (auto* detail = qobject_cast<DetailView*>(view.sidePage())) {
        spinUntil([&] { return detail->loader().state().extrasDone && !detail->loader().state().loadingChart; }, 5000);
        PaintProbe pagePaint(detail->chart());
        detail->chart()->update();
        pagePaint.waitForPaint();
        passRefreshes(view.store());
    }
    view.setSide(std::nullopt, false);
    spinFor(20);

    view.state().toggleSettings();
    spinFor(50);
    passRefreshes(view.store());
    if (view.sidePage()) {
        if (auto* scroll = view.sidePage()->findChild<QScrollArea*>()) {
            QScrollBar* bar = scroll->verticalScrollBar();
            for (int y = 0; y <= bar->maximum(); y += 120) {
                bar->setValue(y);
                spin();
            }
            bar->setValue(bar->maximum());
            spinFor(20);
        }
    }
    view.state().toggleSettings();
    spinFor(20);

    QLineEdit* field = view.searchField()->edit();
    QTest::keyClicks(field, QString::fromLatin1(kQueries[n % std::size(kQueries)]));
    spinUntil([&] { return !view.store().searching() && !view.store().results().isEmpty(); }, 5000);
    spinFor(20);
    passRefreshes(view.store());
    field->clear();
    spinFor(20);

    view.state().setTab(Tab::portfolio);
    spinFor(20);
    passRefreshes(view.store());
    view.state().setTab(Tab::favorites);
    spinFor(20);

    panel.dismiss();
    spinFor(PanelWindow::restMs + 50);
    passRefreshes(view.store());
}
}  // namespace

int main(int argc, char** argv) {
    const bool combined = argc > 1 && std::string_view(argv[1]) == "combined";
    if (combined) --argc, ++argv;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    int warmUp = 1;
    if (combined) {
        warmUp = argc > 2 ? std::max(1, std::atoi(argv[2])) : 8;
        refreshes = argc > 3 ? std::max(0, std::atoi(argv[3])) : 0;
    } else if (argc > 2)
        pages = std::clamp(std::atoi(argv[2]), 1, favorites);
    if (combined) favorites = 300;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return 1;
    const pid_t server = fork();
    if (server < 0) return 1;
    if (server == 0) {
        close(pipeEnds[0]);
        serve(pipeEnds[1]);
    }
    close(pipeEnds[1]);
    int ports[3] = {0, 0, 0};
    if (read(pipeEnds[0], ports, sizeof ports) != sizeof ports) return 1;
    close(pipeEnds[0]);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    for (const char* name : {"VENDANE_COINGECKO_URL", "VENDANE_OPENFIGI_URL", "VENDANE_GOOGLE_AUTH_URL",
                             "VENDANE_GOOGLE_TOKEN_URL", "VENDANE_SHEETS_URL", "VENDANE_UPDATE_URL"})
        qputenv(name, "http://127.0.0.1:9");
    qputenv("VENDANE_EODHD_URL", "http://127.0.0.1:" + QByteArray::number(ports[0]));
    qputenv("VENDANE_ECB_URL", "http://127.0.0.1:" + QByteArray::number(ports[1]));
    qputenv("VENDANE_FINNHUB_URL", "http://127.0.0.1:" + QByteArray::number(ports[2]));

    countObjects();
    QApplication app(argc, argv);
    Prefs::shared().setPath(home.path() + u"/preferences.json"_s);
    // Combined rounds: Finnhub by key, refreshed every 15 s.
    Prefs::shared().setText(u"dataProvider"_s, combined ? u"finnhub"_s : u"eodhd"_s);
    Prefs::shared().setNumber(u"interval"_s, combined ? 15 : 30);
    ECB::clearCache();
    SymbolInfo::reload();
    Languages::setLang(u"en"_s);
    // The style and palettes as the application installs them: what the
    // style caches of drawn controls counts.
    Theme::install();
    Market::Sources sources;
    sources.secret = [](const QString& account) -> std::optional<QString> {
        if (account == u"eodhd" || account == u"finnhub") return u"KEY"_s;
        return std::nullopt;
    };
    Market::setSources(sources);

    int status = 0;
    {
        Store store(MarketAccess::real());
        store.startPlatform();
        QList<Item> items;
        const QString portfolio = store.portfolios().isEmpty() ? QString() : store.portfolios().first().id;
        for (int i = 0; i < favorites; ++i) {
            Item item{u"S%1"_s.arg(i, 3, 10, QLatin1Char('0')), u"Company %1"_s.arg(i), true, false, {}};
            if (i < kHeld && !portfolio.isEmpty()) item.positions.insert(portfolio, Position{10.0 + i, 90.0});
            items.append(item);
        }
        store.setItems(items);
        spinUntil([&] { return !store.loading(); }, 10000);

        PanelWindow panel(PanelWindow::Mode::attached);
        auto* view = new ContentView(store);
        panel.setPanel(view);

        if (combined)
            std::printf("%d combined rounds after %d to warm up, %d favorites, %d of them held, %d refreshes a step\n",
                        rounds, warmUp, favorites, kHeld, refreshes);
        else
            std::printf("%d rounds, %d favorites, pages of %d of them\n", rounds, favorites, pages);
        std::printf("%-22s %12s %13s %8s %15s %15s\n", "", "resident MB", "anonymous MB", "threads", "heap in use MB",
                    "heap free MB");
        QElapsedTimer clock;
        clock.start();
        const auto once = [&](int n) { combined ? combinedRound(panel, *view, n) : round(panel, *view, n); };
        for (int n = 0; n < warmUp; ++n) once(n);
        // Between refreshes: replies in flight are no growth.
        spinUntil([&] { return !store.loading(); }, 10000);
        const Figures first = measure();
        std::map<std::string, int> before = census();
        print(qPrintable(u"after round %1"_s.arg(warmUp)), first);
        const int total = combined ? warmUp + rounds : rounds;
        for (int n = warmUp; n < total; ++n) once(n);
        spinUntil([&] { return !store.loading(); }, 10000);
        const Figures last = measure();
        print(qPrintable(u"after round %1"_s.arg(total)), last);
        for (const auto& [name, count] : census())
            if (count != before[name]) std::printf("  %-40s %6d -> %d\n", name.c_str(), before[name], count);
        const double seconds = clock.elapsed() / 1000.0;
        spinFor(10000);
        print("10 s later", measure());
        std::printf("%-22s %+12.1f %+13.1f %+8d %+15.1f %+15.1f\n", "growth (last - first)",
                    last.residentMb - first.residentMb, last.anonymousMb - first.anonymousMb,
                    last.threads - first.threads, last.heapMb - first.heapMb, last.heapFreeMb - first.heapFreeMb);
        std::printf("%.1f s for the rounds\n", seconds);
        QElapsedTimer trim;
        trim.start();
        Memory::giveBack();
        std::printf("giving the heap's free pages back takes %.2f ms\n", trim.nsecsElapsed() / 1e6);
        const QStringList more = added(first.threadNames, last.threadNames);
        if (!more.isEmpty()) std::printf("threads added: %s\n", qPrintable(more.join(u", "_s)));
    }
    kill(server, SIGTERM);
    waitpid(server, &status, 0);
    return 0;
}
