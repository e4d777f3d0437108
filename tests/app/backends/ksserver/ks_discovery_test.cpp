/*
 * Checks how a KS server is found and addressed: parsing pair links, turning a resolved service
 * into a server entry, keeping the list of found servers, and choosing an address to share. The
 * parsing, service and address tests are tables whose rows are run in a loop and named by a trace.
 * The store tests hand KsDiscovery a factory that makes a FakeBrowser, then emit the browser's
 * signals by hand and compare the list and the number of change notices. A browser exists only
 * once start() has run, so the events come after it.
 */
#include "app/backends/ksserver/ks_discovery.h"
#include "app/backends/ksserver/ks_pair_link.h"
#include "app/backends/ksserver/ks_shareable_address.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_runner.h"

#include "ks_core/base/error.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

namespace {

using app::DnsSdBrowser;
using app::DnsSdService;
using app::KsDiscovery;
using app::KsFound;
using app::KsPairLink;
using kstest::runTask;

// 64 hex digits in lower case. Some cases feed in key.toUpper() and still expect this value, so an
// id must be folded to lower case when it is read.
const QString key = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
// 18 characters, inside the accepted 16 to 64, with both cases, an underscore and a hyphen, so a
// parser that folded case or refused either sign would fail.
const QString secret = QStringLiteral("Sec_ret-0123456789");

// The rest is appended as it stands, without encoding, so it must bring its own leading ampersand
// and any percent signs.
QString linkWith(const QString& rest) { return QStringLiteral("kestrand:pair?id=") + key + QStringLiteral("&s=") + secret + rest; }

TEST(KsPairLinkParse, ReadsTheLinksOtherDevicesShowAndRefusesEverythingElse) {
    struct Case {
        const char* what;
        QString text;
        bool valid;
        QStringList addresses;
    };
    const QString ten = [] {
        QString text;
        for (int i = 1; i <= 10; ++i) text += QStringLiteral("&a=10.0.0.%1:3650").arg(i);
        return text;
    }();
    // leftJustified pads with z up to the exact length. The padding lands in the parameter x, so
    // this link and the next differ in nothing but their length, 2049 against 2048, and the limit
    // itself must be what refuses the longer one.
    const QString longText = linkWith(QStringLiteral("&a=h:1&x=")).leftJustified(2049, u'z');
    const QString justFits = linkWith(QStringLiteral("&a=h:1&x=")).leftJustified(2048, u'z');
    const QList<Case> cases{
        {"plain", linkWith(QStringLiteral("&a=192.168.1.20:3650")), true, {QStringLiteral("192.168.1.20:3650")}},
        {"pair as the host", QStringLiteral("kestrand://pair?id=%1&s=%2&a=den.local:3650").arg(key, secret), true,
         {QStringLiteral("den.local:3650")}},
        {"in capitals", QStringLiteral("KESTRAND:PAIR?id=%1&s=%2&a=h:1").arg(key.toUpper(), secret), true, {QStringLiteral("h:1")}},
        {"blanks around", QStringLiteral("  ") + linkWith(QStringLiteral("&a=h:1")) + QStringLiteral("\n"), true, {QStringLiteral("h:1")}},
        {"bracketed IPv6", linkWith(QStringLiteral("&a=%5Bfd00::5%5D:4000")), true, {QStringLiteral("[fd00::5]:4000")}},
        {"bracketed IPv6 as typed", linkWith(QStringLiteral("&a=[fd00::5]:4000")), true, {QStringLiteral("[fd00::5]:4000")}},
        {"bad addresses dropped", linkWith(QStringLiteral("&a=nohost&a=h:2&a=h:123456")), true, {QStringLiteral("h:2")}},
        {"ten addresses keep eight", linkWith(ten), true,
         [] {
             QStringList first;
             for (int i = 1; i <= 8; ++i) first.append(QStringLiteral("10.0.0.%1:3650").arg(i));
             return first;
         }()},
        {"2,048 characters", justFits, true, {QStringLiteral("h:1")}},
        {"2,049 characters", longText, false, {}},
        {"only address without port", linkWith(QStringLiteral("&a=10.0.0.1")), false, {}},
        {"only address with six-digit port", linkWith(QStringLiteral("&a=10.0.0.1:365000")), false, {}},
        {"no address", linkWith(QString()), false, {}},
        {"other scheme", QStringLiteral("https://pair?id=%1&s=%2&a=h:1").arg(key, secret), false, {}},
        {"other word", QStringLiteral("kestrand:open?id=%1&s=%2&a=h:1").arg(key, secret), false, {}},
        {"id of 63", QStringLiteral("kestrand:pair?id=%1&s=%2&a=h:1").arg(key.left(63), secret), false, {}},
        {"id not hex", QStringLiteral("kestrand:pair?id=%1&s=%2&a=h:1").arg(QString(64, u'g'), secret), false, {}},
        {"secret of 15", QStringLiteral("kestrand:pair?id=%1&s=%2&a=h:1").arg(key, QString(15, u'a')), false, {}},
        {"secret of 16", QStringLiteral("kestrand:pair?id=%1&s=%2&a=h:1").arg(key, QString(16, u'a')), true, {QStringLiteral("h:1")}},
        {"secret of 64", QStringLiteral("kestrand:pair?id=%1&s=%2&a=h:1").arg(key, QString(64, u'a')), true, {QStringLiteral("h:1")}},
        {"secret of 65", QStringLiteral("kestrand:pair?id=%1&s=%2&a=h:1").arg(key, QString(65, u'a')), false, {}},
        {"secret with a dot", QStringLiteral("kestrand:pair?id=%1&s=%2.x&a=h:1").arg(key, secret), false, {}},
        {"empty text", QString(), false, {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        const auto link = KsPairLink::parse(each.text);
        // ASSERT ends the whole test at the first row that disagrees, so the fields below are read
        // only when parsing went as the row says.
        ASSERT_EQ(link.has_value(), each.valid);
        if (!link) continue;
        EXPECT_EQ(link->id, key);
        EXPECT_EQ(link->addresses, each.addresses);
        // The expected secret is read from the text a second way, through QUrlQuery, because the
        // rows use secrets of different lengths. The text is trimmed first for the row with blanks
        // around the link.
        EXPECT_EQ(link->secret, QUrlQuery(QUrl(each.text.trimmed())).queryItemValue(QStringLiteral("s")));
    }
}

TEST(KsDiscoveryFromService, TurnsAResolvedServiceIntoAServer) {
    struct Case {
        const char* what;
        DnsSdService service;
        // Empty when the service gives nothing to connect to: no address or host name, or port 0.
        std::optional<KsFound> found;
    };
    // The instance name is fixed to "den" while the usual TXT name is "Den", so the result shows
    // which of the two was used. In the row with the blank TXT name the result falls back to
    // "den".
    const auto service = [](QStringList addresses, std::optional<QString> host, int port, QHash<QString, QString> txt) {
        return DnsSdService{QStringLiteral("den"), std::move(host), std::move(addresses), port, std::move(txt)};
    };
    const QHash<QString, QString> named{{QStringLiteral("id"), key.toUpper()}, {QStringLiteral("name"), QStringLiteral("Den")}};
    const QList<Case> cases{
        {"IPv4 preferred", service({QStringLiteral("fd00::5"), QStringLiteral("192.168.1.20")}, QStringLiteral("den.local."), 3650, named),
         KsFound{QStringLiteral("Den"), QStringLiteral("192.168.1.20:3650"), key}},
        {"only IPv6", service({QStringLiteral("fd00::5")}, std::nullopt, 3650, named),
         KsFound{QStringLiteral("Den"), QStringLiteral("[fd00::5]:3650"), key}},
        {"host name loses its dot", service({}, QStringLiteral("den.local."), 4000, named),
         KsFound{QStringLiteral("Den"), QStringLiteral("den.local:4000"), key}},
        {"short id dropped, server kept", service({QStringLiteral("10.0.0.2")}, std::nullopt, 1,
                                                  {{QStringLiteral("id"), key.left(63)}, {QStringLiteral("name"), QStringLiteral(" ")}}),
         KsFound{QStringLiteral("den"), QStringLiteral("10.0.0.2:1"), std::nullopt}},
        {"no host", service({}, std::nullopt, 3650, named), std::nullopt},
        {"empty host name", service({}, QString(), 3650, named), std::nullopt},
        {"no port", service({QStringLiteral("10.0.0.2")}, std::nullopt, 0, named), std::nullopt},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        // Compares whole optionals, so a row without a server passes only if fromService gives
        // none, and a row with one must match in name, address and id together.
        EXPECT_EQ(KsDiscovery::fromService(each.service), each.found);
    }
}

// A browser that does what the test tells it.
class FakeBrowser : public DnsSdBrowser {
public:
    // The co_return makes this a coroutine, so the error is kept in the task and thrown again
    // where the task is awaited, not at the call. The start is counted before the failure.
    QCoro::Task<void> start() override {
        ++starts;
        if (failStart) throw ks::Error(QStringLiteral("No multicast here."));
        co_return;
    }
    // Only notes the name. No answer follows by itself; the test emits resolved when it wants one.
    void resolve(const QString& name) override { resolves.append(name); }
    // Throws on each call, so disposing of a started store always takes the path of a failing
    // stop.
    void stop() override {
        ++stops;
        throw ks::Error(QStringLiteral("Already stopped."));
    }

    int starts = 0;
    int stops = 0;
    bool failStart = false;
    QStringList resolves;
};

// Without a host name and with a fixed port, the listed address is simply the given one plus
// ":3650". There is no id in the TXT data, so the entry has none either.
DnsSdService resolvedService(const QString& name, const QString& shown, const QString& address) {
    return DnsSdService{name, std::nullopt, {address}, 3650, {{QStringLiteral("name"), shown}}};
}

TEST(KsDiscoveryStore, FollowsTheBrowsersEventsUntilDisposed) {
    FakeBrowser* browser = nullptr;
    // The store takes ownership through the returned pointer, and the test keeps a bare one to
    // emit signals with. The bare pointer may be used only while the store holds the browser.
    KsDiscovery discovery([&browser] {
        auto made = std::make_unique<FakeBrowser>();
        browser = made.get();
        return made;
    });
    int notified = 0;
    QObject::connect(&discovery, &KsDiscovery::changed, [&notified] { ++notified; });
    EXPECT_EQ(browser, nullptr); // not browsing before start
    runTask(discovery.start());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->starts, 1);

    // A service that is merely found has no address yet: the store asks the browser to resolve it
    // and lists nothing until the answer comes.
    Q_EMIT browser->found(DnsSdService{QStringLiteral("b-den"), {}, {}, 0, {}});
    EXPECT_EQ(browser->resolves, QStringList{QStringLiteral("b-den")});
    EXPECT_TRUE(discovery.found().isEmpty());

    Q_EMIT browser->resolved(resolvedService(QStringLiteral("b-den"), QStringLiteral("Den"), QStringLiteral("10.0.0.2")));
    Q_EMIT browser->resolved(resolvedService(QStringLiteral("a-den"), QStringLiteral("Den"), QStringLiteral("10.0.0.3")));
    Q_EMIT browser->resolved(resolvedService(QStringLiteral("attic"), QStringLiteral("attic"), QStringLiteral("10.0.0.4")));
    Q_EMIT browser->resolved(resolvedService(QStringLiteral("zed"), QStringLiteral("Zed"), QStringLiteral("10.0.0.5")));
    EXPECT_EQ(notified, 4);
    QStringList order;
    for (const KsFound& found : discovery.found()) order.append(found.name + u'@' + found.address);
    // Both servers named "Den" are listed, in the order they came; "attic" sorts as if in capitals.
    EXPECT_EQ(order, (QStringList{QStringLiteral("attic@10.0.0.4:3650"), QStringLiteral("Den@10.0.0.2:3650"),
                                  QStringLiteral("Den@10.0.0.3:3650"), QStringLiteral("Zed@10.0.0.5:3650")}));

    // The same again notifies nothing; a change does; a service without a host is left out.
    Q_EMIT browser->updated(resolvedService(QStringLiteral("zed"), QStringLiteral("Zed"), QStringLiteral("10.0.0.5")));
    EXPECT_EQ(notified, 4);
    Q_EMIT browser->updated(resolvedService(QStringLiteral("zed"), QStringLiteral("Zed"), QStringLiteral("10.0.0.9")));
    EXPECT_EQ(notified, 5);
    Q_EMIT browser->resolved(DnsSdService{QStringLiteral("hostless"), std::nullopt, {}, 3650, {}});
    EXPECT_EQ(notified, 5);

    // Losing a listed service notifies once, from 5 to 6, and takes the list from four entries to
    // three. Losing an unknown name does not notify.
    Q_EMIT browser->lost(QStringLiteral("zed"));
    Q_EMIT browser->lost(QStringLiteral("never-seen"));
    EXPECT_EQ(notified, 6);
    EXPECT_EQ(discovery.found().size(), 3);

    // A stop that fails is ignored; later events and calls change nothing.
    FakeBrowser* last = browser;
    discovery.dispose();
    discovery.put(QStringLiteral("late"), KsFound{QStringLiteral("Late"), QStringLiteral("h:1"), std::nullopt});
    // "a-den" is still listed at this point, so the unchanged size of 3 shows that the call was
    // ignored and not that there was nothing to remove.
    discovery.lose(QStringLiteral("a-den"));
    EXPECT_EQ(notified, 6);
    EXPECT_EQ(discovery.found().size(), 3);
    // Compares the pointers without following them, since the browser may be gone after dispose.
    // The factory overwrites browser on each call, so equality means no second browser was made.
    EXPECT_EQ(last, browser);
}

TEST(KsDiscoveryStore, ABrowserThatCannotStartIsOnlyLogged) {
    kstest::LogCapture log;
    KsDiscovery discovery([] {
        auto made = std::make_unique<FakeBrowser>();
        // Must be set before the store receives the browser, because start() makes the browser and
        // starts it in one go.
        made->failStart = true;
        return made;
    });
    EXPECT_NO_THROW(runTask(discovery.start()));
    // The text of the error thrown in FakeBrowser::start ends up in the log behind the store's own
    // prefix, while the caller of start() sees no exception.
    EXPECT_TRUE(log.contains(QStringLiteral("KS Server discovery: No multicast here.")));
    EXPECT_TRUE(discovery.found().isEmpty());

    // start() after dispose() has to return before it reaches the factory. ADD_FAILURE marks the
    // test as failed but does not leave the lambda, so a browser is still returned.
    KsDiscovery disposedFirst([]() -> std::unique_ptr<DnsSdBrowser> {
        ADD_FAILURE() << "a disposed store made a browser";
        return std::make_unique<FakeBrowser>();
    });
    disposedFirst.dispose();
    runTask(disposedFirst.start());
}

TEST(KsShareableAddress, GivesTheAddressAnotherPersonTypes) {
    using app::KsInterface;
    const QList<KsInterface> home{{QStringLiteral("vEthernet (WSL)"), {QStringLiteral("172.22.0.1")}},
                                  {QStringLiteral("docker0"), {QStringLiteral("172.17.0.1")}},
                                  {QStringLiteral("Ethernet"), {QStringLiteral("100.64.0.5"), QStringLiteral("192.168.1.20")}}};
    const QList<KsInterface> carrierOnly{{QStringLiteral("Ethernet"), {QStringLiteral("100.64.0.5")}}};
    struct Case {
        const char* address;
        QList<KsInterface> interfaces;
        bool listingFails;
        const char* shared;
    };
    const QList<Case> cases{
        {"https://192.168.1.20:4000/", {}, false, "192.168.1.20:4000"},
        {"https://[fd00::5]:4000/", {}, false, "[fd00::5]:4000"},
        {"https://192.168.1.20/", {}, false, "192.168.1.20:3650"},
        // A port the user spelled out is the port to share, 443 too.
        {"https://192.168.1.20:443/", {}, false, "192.168.1.20:443"},
        {"https://den.example:443/", {}, false, "den.example:443"},
        {"https://localhost:3650/", home, false, "192.168.1.20:3650"},
        {"https://127.0.0.1:443/", home, false, "192.168.1.20:443"},
        {"https://localhost:3650/", carrierOnly, false, "localhost:3650"},
        {"https://[::1]:3650/", carrierOnly, false, "[::1]:3650"},
        {"https://localhost:3650/", home, true, "localhost:3650"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.address);
        // The list is passed as a function, so that fetching it can fail. The error must be caught
        // inside ksShareableAddress, which then gives the loopback address back, as the last row
        // expects.
        const auto interfaces = [&each]() -> QList<KsInterface> {
            if (each.listingFails) throw ks::Error(QStringLiteral("No list."));
            return each.interfaces;
        };
        EXPECT_EQ(app::ksShareableAddress(QUrl(QString::fromLatin1(each.address)), interfaces), QString::fromLatin1(each.shared));
    }
    for (const char* yes : {"172.16.0.1", "172.31.255.255", "10.1.2.3", "192.168.0.1"})
        EXPECT_TRUE(app::ksHomeNetwork(QString::fromLatin1(yes))) << yes;
    // Besides public addresses, text that is not four numbers is refused: "10.1.2" has three parts
    // and "x.168.1.1" a letter.
    for (const char* no : {"172.15.0.1", "172.32.0.1", "10.1.2", "192.169.0.1", "x.168.1.1", "8.8.8.8"})
        EXPECT_FALSE(app::ksHomeNetwork(QString::fromLatin1(no))) << no;
}

} // namespace
