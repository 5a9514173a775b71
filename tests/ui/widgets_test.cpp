#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "platform/appearance.h"
#include "ui/action_menu.h"
#include "ui/colors.h"
#include "ui/controls.h"
#include "ui/flow_chips.h"
#include "ui/hover.h"
#include "ui/links.h"
#include "ui/theme.h"
#include "ui/theme_style.h"
#include "ui/tones.h"
#include "support/shown_text.h"

namespace {
// The highlight's opacity where the widget has no text: its left padding.
int highlightAlpha(QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return qAlpha(image.pixel(3, w.height() / 2));
}

void enter(QWidget& w) {
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&w, &e);
}
void leave(QWidget& w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&w, &e);
}
}  // namespace

TEST(HoverButton, HighlightsUnderThePointerAndDarkensAtOnceWhilePressed) {
    HoverButton button("Refresh");
    button.resize(button.sizeHint());
    EXPECT_EQ(button.highlight(), 0.0);
    enter(button);
    EXPECT_TRUE(button.hovered());
    EXPECT_TRUE(QTest::qWaitFor([&] { return button.highlight() == Hover::hovered; }, 2000));
    button.setDown(true);
    EXPECT_EQ(button.highlight(), Hover::pressed);  // no fade for the press
    button.setDown(false);
    leave(button);
    EXPECT_FALSE(button.hovered());
    EXPECT_TRUE(QTest::qWaitFor([&] { return button.highlight() == 0.0; }, 2000));
}

TEST(HoverButton, ADisabledButtonIsDrawnAtFortyPercentHighlightIncluded) {
    HoverButton button("Refresh");
    button.resize(button.sizeHint());
    enter(button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button.highlight() == Hover::hovered; }, 2000));
    const int enabled = highlightAlpha(button);
    button.setEnabled(false);
    const int disabled = highlightAlpha(button);
    EXPECT_NEAR(enabled, 0.1 * 255, 2);
    EXPECT_NEAR(disabled, 0.1 * 0.4 * 255, 2);
}

TEST(HoverButton, PadsItsLabelSevenByFour) {
    HoverButton button("Refresh");
    const QSize text = button.fontMetrics().size(Qt::TextShowMnemonic, "Refresh");
    EXPECT_EQ(button.sizeHint(), text + QSize(14, 8));
}

TEST(HoverBackground, HighlightsItsContentUnderThePointer) {
    auto* label = new QLabel("Apple");
    HoverBackground row(label);
    row.resize(120, 24);
    EXPECT_EQ(label->parentWidget(), &row);
    EXPECT_EQ(row.layout()->contentsMargins(), QMargins(4, 2, 4, 2));
    enter(row);
    EXPECT_TRUE(QTest::qWaitFor([&] { return row.highlight() == Hover::hovered; }, 2000));
    EXPECT_NEAR(highlightAlpha(row), 0.1 * 255, 2);
    leave(row);
    EXPECT_TRUE(QTest::qWaitFor([&] { return row.highlight() == 0.0; }, 2000));
}

TEST(FlowLayout, PlacesFixedItemsInRows) {
    QWidget box;
    auto* flow = new FlowLayout(6, &box);
    QList<QWidget*> items;
    for (int i = 0; i < 3; ++i) {
        auto* w = new QWidget(&box);
        w->setFixedSize(150, 20);
        flow->addWidget(w);
        items << w;
    }
    EXPECT_EQ(flow->sizeHint(), QSize(400, 46));  // open width: 400
    EXPECT_EQ(flow->heightForWidth(310), 46);
    flow->setGeometry(QRect(0, 0, 310, 46));
    EXPECT_EQ(items[0]->geometry(), QRect(0, 0, 150, 20));
    EXPECT_EQ(items[1]->geometry(), QRect(156, 0, 150, 20));
    EXPECT_EQ(items[2]->geometry(), QRect(0, 26, 150, 20));
    flow->setGeometry(QRect(0, 0, 500, 20));
    EXPECT_EQ(items[2]->geometry(), QRect(312, 0, 150, 20));
}

TEST(FlowChips, AClickHandsOverItsPairAndTheChipFollowsTheCallersState) {
    QSet<QString> on = {"^GDAXI"};
    QList<FlowChips::Item> toggled;
    FlowChips chips({{"^GSPC", "S&P 500"}, {"^GDAXI", "DAX"}},
                    [&](const FlowChips::Item& item) {
                        toggled << item;
                        if (!on.remove(item.first)) on.insert(item.first);
                    },
                    [&](const QString& key) { return on.contains(key); });
    chips.resize(400, 100);
    chips.show();
    chips.grab().save(QStringLiteral(QT_TESTCASE_BUILDDIR "/flow_chips.png"));  // for people to look at
    QAbstractButton* dax = chips.chip("^GDAXI");
    ASSERT_NE(dax, nullptr);
    QTest::mouseClick(dax, Qt::LeftButton);
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_EQ(toggled[0], FlowChips::Item("^GDAXI", "DAX"));
    EXPECT_FALSE(chips.isOn("^GDAXI"));
    QTest::mouseClick(chips.chip("^GSPC"), Qt::LeftButton);
    EXPECT_TRUE(chips.isOn("^GSPC"));
}

TEST(FlowChips, ANameWithAnAmpersandMakesNoShortcut) {
    FlowChips chips({{"^GSPC", "S&P 500"}}, {}, {});
    const QString text = chips.chip("^GSPC")->text();
    EXPECT_EQ(shownText(text), "S&P 500");
    EXPECT_TRUE(QKeySequence::mnemonic(text).isEmpty());
}

TEST(ActionMenu, ADestructiveEntryIsDrawnInTheFallColour) {
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? Theme::dark() : Theme::light());
        ActionMenu menu;
        QAction* details = menu.addAction("Details");
        menu.addSeparator();
        QAction* remove = menu.addDestructive("Remove");
        menu.resize(menu.sizeHint());
        const QImage image = menu.grab().toImage();
        image.save(QStringLiteral(QT_TESTCASE_BUILDDIR "/action_menu_%1.png").arg(dark ? "dark" : "light"));
        // Pixels of the label in the fall colour.
        const auto red = [&](QAction* a) {
            int n = 0;
            const QRect r = menu.actionGeometry(a) & image.rect();
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    n += c.red() > 160 && c.green() < 130 && c.red() - c.green() > 90;
                }
            return n;
        };
        EXPECT_GT(red(remove), 10) << dark;
        EXPECT_EQ(red(details), 0) << dark;
    }
    QApplication::setPalette(Theme::light());
}

TEST(ToneLabel, AWrappedTextStaysInsideItsLabelInEitherDirection) {
    // Margins around the text's room show whatever is drawn beyond it.
    const QString arabic = QString::fromUtf8("عندما لا يعرض سطح المكتب أيقونات العلبة، يعمل Ctrl+Alt+S دائمًا.");
    const QString german = QString::fromUtf8("Wenn Ihr Desktop keine Tray-Symbole zeigt, funktioniert Ctrl+Alt+S immer.");
    for (const QString& text : {arabic, german})
        for (const int px : {11, 12, 13})
            for (const int room : {250, 270, 290, 310}) {
                ToneLabel label(text, px);
                label.setWordWrap(true);
                label.setLayoutDirection(text == arabic ? Qt::RightToLeft : Qt::LeftToRight);
                label.setContentsMargins(10, 0, 10, 0);
                label.setFixedSize(room + 20, label.heightForWidth(room + 20));
                QImage image(label.size(), QImage::Format_ARGB32);
                image.fill(Qt::white);
                label.render(&image);
                int left = image.width(), right = -1;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        if (qGray(image.pixel(x, y)) < 200) {
                            left = std::min(left, x);
                            right = std::max(right, x);
                        }
                EXPECT_GE(left, 10) << px << " px at " << room;
                EXPECT_LT(right, room + 10) << px << " px at " << room;
            }
}

TEST(WrapCheckBox, ALongTextWrapsInsideItsRowAndEveryLineTakesTheClick) {
    const QString french = QString::fromUtf8("Rechercher automatiquement les mises à jour");
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        WrapCheckBox box(french);
        box.setLayoutDirection(direction);
        box.setFont(Tone::font(12));
        const QSize oneLine = box.sizeHint();
        // As narrow as its longest word, never the whole line.
        EXPECT_LT(box.minimumSizeHint().width(), oneLine.width() / 2);
        EXPECT_EQ(box.heightForWidth(oneLine.width()), oneLine.height());
        const int narrow = oneLine.width() / 2;
        const int tall = box.heightForWidth(narrow);
        EXPECT_GE(tall, oneLine.height() + box.fontMetrics().lineSpacing()) << direction;
        box.setFixedSize(narrow, tall);
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));

        // The text stays inside: nothing is drawn in a margin the layout left for it.
        QImage image(box.size() + QSize(20, 0), QImage::Format_ARGB32);
        image.fill(Qt::white);
        box.render(&image, QPoint(10, 0));
        for (int y = 0; y < image.height(); ++y)
            for (const int x : {0, 9, image.width() - 10, image.width() - 1})
                EXPECT_GT(qGray(image.pixel(x, y)), 200) << direction << " at " << x << "," << y;

        // A click on the last line switches it, as on the first.
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(narrow / 2, tall - 3));
        EXPECT_TRUE(box.isChecked()) << direction;
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(narrow / 2, 3));
        EXPECT_FALSE(box.isChecked()) << direction;
    }
}

TEST(Disclosure, ALongTitleWrapsBesideItsChevronAndEveryLineTakesTheClick) {
    const QString russian = QString::fromUtf8("Дополнительно: больше данных с собственным ключом");
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        Disclosure disclosure(russian, 11);
        disclosure.setLayoutDirection(direction);
        const QSize oneLine = disclosure.sizeHint();
        // As narrow as its longest word and the chevron, never the whole line.
        const int narrow = oneLine.width() * 2 / 3;
        EXPECT_LE(disclosure.minimumSizeHint().width(), narrow) << direction;
        ASSERT_TRUE(disclosure.hasHeightForWidth()) << direction;
        EXPECT_EQ(disclosure.heightForWidth(oneLine.width()), oneLine.height()) << direction;
        const int tall = disclosure.heightForWidth(narrow);
        EXPECT_GE(tall, oneLine.height() + disclosure.fontMetrics().lineSpacing()) << direction;
        disclosure.setFixedSize(narrow, tall);
        disclosure.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&disclosure));

        // Nothing is drawn beyond it, and the chevron's column holds only the
        // chevron, beside the first line.
        QImage image(disclosure.size() + QSize(20, 0), QImage::Format_ARGB32);
        image.fill(Qt::white);
        disclosure.render(&image, QPoint(10, 0));
        for (int y = 0; y < image.height(); ++y)
            for (const int x : {0, 9, image.width() - 10, image.width() - 1})
                EXPECT_GT(qGray(image.pixel(x, y)), 200) << direction << " at " << x << "," << y;
        const int column = direction == Qt::LeftToRight ? 10 + 8 : image.width() - 10 - 9;
        for (int y = oneLine.height(); y < image.height(); ++y)
            EXPECT_GT(qGray(image.pixel(column, y)), 200) << direction << " at " << column << "," << y;

        // A click on the last line opens it, as one on the first closes it.
        QTest::mouseClick(&disclosure, Qt::LeftButton, {}, QPoint(narrow / 2, tall - 3));
        EXPECT_TRUE(disclosure.isChecked()) << direction;
        QTest::mouseClick(&disclosure, Qt::LeftButton, {}, QPoint(narrow / 2, 3));
        EXPECT_FALSE(disclosure.isChecked()) << direction;
    }
}

TEST(FlowChips, NoItemsTakeNoHeight) {
    FlowChips chips({}, {}, {});
    EXPECT_EQ(chips.layout()->sizeHint().height(), 0);
    EXPECT_EQ(chips.layout()->heightForWidth(300), 0);
}

TEST(Links, StocksAddressesKeepTheSymbolOneQueryValue) {
    const struct {
        const char* symbol;
        const char* url;
    } cases[] = {
        {"^GDAXI", "stocks://?symbol=%5EGDAXI"},
        {"EURUSD=X", "stocks://?symbol=EURUSD=X"},
        {"BRK-B", "stocks://?symbol=BRK-B"},
        {"SAP.DE", "stocks://?symbol=SAP.DE"},
        {"A&B+C#D", "stocks://?symbol=A%26B%2BC%23D"},
    };
    for (const auto& c : cases) EXPECT_EQ(Links::stocksURL(c.symbol).toEncoded(), QByteArray(c.url)) << c.symbol;
    EXPECT_EQ(Links::financeURL(QString("^GDAXI")).toEncoded(), "https://www.google.com/finance?q=%5EGDAXI");
    EXPECT_EQ(Links::financeURL(QString("A&B=C")).toEncoded(), "https://www.google.com/finance?q=A%26B%3DC");
    EXPECT_EQ(Links::financeURL(std::nullopt).toEncoded(), "https://www.google.com/finance");
}

namespace {
// Points the XDG folders at an empty temporary tree for one test.
class XdgFolders : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
            saved_.append({v, qgetenv(v)});
        }
        qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", (dir_.path() + "/etc").toUtf8());
        qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
        qputenv("XDG_DATA_DIRS", (dir_.path() + "/share").toUtf8());
        Links::setOpener([this](const QUrl& url) { opened << url; });
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) qputenv(name, value);
        Links::setOpener({});
    }
    void write(const QString& relative, const QByteArray& text) {
        const QString path = dir_.path() + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir dir_;
    QList<QPair<const char*, QByteArray>> saved_;
    QList<QUrl> opened;
};
}  // namespace

TEST_F(XdgFolders, WithoutAStocksHandlerTheListingOpensInGoogleFinance) {
    write("config/mimeapps.list", "[Default Applications]\ntext/csv=office.desktop\n"
                                  "[Removed Associations]\nx-scheme-handler/stocks=old.desktop\n");
    EXPECT_FALSE(Links::schemeHandled("stocks"));
    Links::openStocks(QString("^GDAXI"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toEncoded(), "https://www.google.com/finance?q=%5EGDAXI");
}

TEST_F(XdgFolders, ARegisteredStocksHandlerGetsTheStocksAddress) {
    const struct {
        const char* file;
        const char* text;
    } registrations[] = {
        {"config/mimeapps.list", "[Default Applications]\nx-scheme-handler/stocks=tickers.desktop\n"},
        {"share/applications/mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/stocks=tickers.desktop;\n"},
        {"data/applications/mimeapps.list", "[Added Associations]\nx-scheme-handler/stocks=tickers.desktop;\n"},
    };
    for (const auto& r : registrations) {
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        write(r.file, r.text);
        EXPECT_TRUE(Links::schemeHandled("stocks")) << r.file;
    }
    opened.clear();
    Links::openStocks(QString("EURUSD=X"));
    Links::openStocks(std::nullopt);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].toEncoded(), "stocks://?symbol=EURUSD=X");
    EXPECT_EQ(opened[1].scheme(), "stocks");
}

TEST(Color, RiseAndFallAreFixedWhateverTheAppearance) {
    const QPalette before = QApplication::palette();
    for (const QPalette& p : {Theme::light(), Theme::dark()}) {
        QApplication::setPalette(p);
        EXPECT_EQ(Color::up(), QColor::fromRgbF(0.20f, 0.78f, 0.35f));
        EXPECT_EQ(Color::down(), QColor::fromRgbF(0.95f, 0.27f, 0.23f));
    }
    QApplication::setPalette(before);
}

TEST(Theme, DarkOnlyWhenChosenOrWhenTheDesktopAsksForIt) {
    const struct {
        const char* mode;
        std::optional<uint> scheme;
        bool dark;
    } cases[] = {
        {"dark", std::nullopt, true}, {"dark", 2u, true},          {"light", 1u, false},
        {"system", 1u, true},         {"system", 2u, false},        {"system", 0u, false},
        {"system", std::nullopt, false}, {"anything", 1u, true},
    };
    for (const auto& c : cases) EXPECT_EQ(Theme::isDark(c.mode, c.scheme), c.dark) << c.mode;
}

TEST(Theme, TheAppearanceSettingSwitchesThePalette) {
    const QPalette before = QApplication::palette();
    Theme::install();
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_TRUE(style);
    EXPECT_EQ(style->baseStyle()->name().toLower(), "fusion");
    Appearance::apply("dark");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::dark().color(QPalette::Window));
    Appearance::apply("light");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::light().color(QPalette::Window));
    Appearance::setBackend({});
    QApplication::setPalette(before);
}

// The style caches drawn controls by palette, and every control made again
// holds a palette of its own; Qt keeps each cache key it was ever given.
// Controls of the same colours must share one key.
TEST(ThemeStyle, EqualColoursShareOneKeyInTheirOwnColourGroup) {
    ThemeStyle style;
    const QPalette base = Theme::light();
    QPalette copy = base;  // the same colours under a key of its own
    copy.setColor(QPalette::Window, Qt::red);
    copy.setColor(QPalette::Window, base.color(QPalette::Window));
    ASSERT_NE(copy.cacheKey(), base.cacheKey());
    QPalette disabled = copy;
    disabled.setCurrentColorGroup(QPalette::Disabled);
    QPalette red = base;
    red.setColor(QPalette::WindowText, Qt::red);

    const QPalette first = style.shared(base);
    EXPECT_EQ(style.shared(copy).cacheKey(), first.cacheKey());
    EXPECT_EQ(style.shared(disabled).cacheKey(), first.cacheKey());
    EXPECT_EQ(style.shared(disabled).currentColorGroup(), QPalette::Disabled);
    EXPECT_NE(style.shared(red).cacheKey(), first.cacheKey());
    EXPECT_EQ(style.shared(red).color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(style.shared(Theme::dark()).color(QPalette::Window), Theme::dark().color(QPalette::Window));
}

// Shared palettes only change what the drawings are cached under.
TEST(ThemeStyle, DrawsAsFusionDoes) {
    const auto drawn = [](QStyle* style, const QPalette& palette) {
        QWidget page;
        page.setPalette(palette);
        auto* button = new QPushButton(QStringLiteral("Save"), &page);
        auto* off = new QPushButton(QStringLiteral("Delete"), &page);
        off->setEnabled(false);
        auto* box = new QComboBox(&page);
        box->addItem(QStringLiteral("Above"));
        auto* check = new QCheckBox(QStringLiteral("Notify"), &page);
        check->setChecked(true);
        auto* field = new QLineEdit(QStringLiteral("12.50"), &page);
        field->setEnabled(false);
        int y = 0;
        for (QWidget* w : std::initializer_list<QWidget*>{button, off, box, check, field}) {
            w->setGeometry(4, y, 160, 28);
            y += 32;
        }
        page.resize(170, y);
        page.setStyle(style);
        for (QWidget* w : page.findChildren<QWidget*>()) w->setStyle(style);
        QImage image(page.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        page.render(&image);
        return image;
    };
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ThemeStyle themed;
    for (const QPalette& palette : {Theme::light(), Theme::dark()})
        EXPECT_EQ(drawn(&themed, palette), drawn(fusion.get(), palette));
}

namespace {
// The heap in use, as the allocator of this build counts it.
size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    malloc_trim(0);
    return mallinfo2().uordblks;
#endif
}

// Controls made, drawn and deleted, as a page opened again makes them.
void drawControlsMadeAgain(int times) {
    QImage image(300, 120, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < times; ++i) {
        QWidget page;
        auto* button = new QPushButton(QStringLiteral("Save"), &page);
        auto* box = new QComboBox(&page);
        box->addItem(QStringLiteral("Above"));
        button->setGeometry(0, 0, 120, 30);
        box->setGeometry(0, 40, 160, 30);
        page.resize(300, 120);
        page.render(&image);
    }
}
}  // namespace

TEST(ThemeStyle, ControlsMadeAgainLeaveNothingBehind) {
    Theme::install();
    Appearance::setBackend({});
    drawControlsMadeAgain(50);
    const size_t before = heapInUse();
    drawControlsMadeAgain(1000);
    const auto grown = qint64(heapInUse()) - qint64(before);
    EXPECT_LT(grown, 64 * 1024) << "bytes kept by 1000 pages drawn";
    QPixmapCache::clear();
}
