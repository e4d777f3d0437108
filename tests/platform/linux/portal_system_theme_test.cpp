// The desktop's looks read from a settings portal on a private session bus: a portal of the
// test's own that answers Read and sends SettingChanged, served from a thread of its own so that
// the theme's blocking reads are answered.

#include "platform/linux/system_theme_linux.h"

#include "tests/support/private_session_bus.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QThread>

#include <map>
#include <memory>
#include <utility>

namespace {

using kstest::runUntil;

// The theme looks for the portal under these fixed names, so the fake has to register and signal
// with exactly the same ones.
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString desktopInterface = QStringLiteral("org.gnome.desktop.interface");
const QString enableAnimations = QStringLiteral("enable-animations");

// The Settings interface of a desktop portal, holding the values a test gives it.
class FakeSettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    using Values = std::map<std::pair<QString, QString>, QVariant>;
    // The values are set before the object moves to its thread and only read there afterwards, so
    // they need no lock.
    explicit FakeSettingsPortal(Values values) : values_(std::move(values)) {}

public Q_SLOTS:
    // As the portal answers: the value in a variant of its own, or an error for an unknown key.
    QDBusVariant Read(const QString& group, const QString& key) {
        const auto found = values_.find({group, key});
        if (found == values_.end()) {
            // sendErrorReply also tells QtDBus that the reply has been dealt with, so the empty
            // value returned below is not sent as a second answer.
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
            return {};
        }
        // The return type is a variant already, so a stored true goes out as a variant in a
        // variant around the boolean.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(found->second)));
    }

private:
    Values values_;
};

class PortalSystemThemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus_.failure().isEmpty()) GTEST_SKIP() << bus_.failure().toStdString();
        client_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus_.address(), clientName));
        ASSERT_TRUE(client_->isConnected());
    }
    // The theme goes first, while the portal can still answer it. The portal is then taken off the
    // bus and deleted on its own thread, whose event loop must still be running for the blocking
    // call; only after that is the thread ended. Clearing portal_ allows a second call, which the
    // test over several cases makes.
    void TearDown() override {
        theme_.reset();
        if (portal_) {
            QMetaObject::invokeMethod(portal_, [this] {
                QDBusConnection::disconnectFromBus(portalName);
                delete portal_;
            }, Qt::BlockingQueuedConnection);
            thread_.quit();
            thread_.wait();
            portal_ = nullptr;
        }
        client_.reset();
        QDBusConnection::disconnectFromBus(clientName);
    }

    // The thread has to run before the blocking call, which would otherwise wait forever. That
    // call also makes it sound to write served by reference from the other thread.
    void servePortal(FakeSettingsPortal::Values values) {
        portal_ = new FakeSettingsPortal(std::move(values));
        portal_->moveToThread(&thread_);
        thread_.start();
        bool served = false;
        QMetaObject::invokeMethod(portal_, [this, &served] {
            QDBusConnection connection = QDBusConnection::connectToBus(bus_.address(), portalName);
            // The object is registered before the name, so whoever sees the service on the bus
            // finds the object there too.
            served = connection.registerObject(portalPath, portal_, QDBusConnection::ExportAllSlots) &&
                     connection.registerService(portalService);
        }, Qt::BlockingQueuedConnection);
        // A failed ASSERT leaves only this helper, not the test, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(served);
    }

    void sendChange(const QString& group, const QString& key, const QVariant& value) {
        QDBusMessage signal = QDBusMessage::createSignal(portalPath, settingsInterface, QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        // Looks up the portal's connection by its name, so the signal comes from the connection
        // that owns the portal service. servePortal must have run before.
        ASSERT_TRUE(QDBusConnection(portalName).send(signal));
    }

    // Made at the first use, so that a test can put its portal on the bus before the theme looks
    // for one.
    platform::PortalSystemTheme& theme() {
        if (!theme_) theme_ = std::make_unique<platform::PortalSystemTheme>(*client_);
        return *theme_;
    }

    static inline const QString clientName = QStringLiteral("kstest-theme-client");
    static inline const QString portalName = QStringLiteral("kstest-theme-portal");
    kstest::PrivateSessionBus bus_;
    std::unique_ptr<QDBusConnection> client_;
    QThread thread_;
    FakeSettingsPortal* portal_ = nullptr;
    std::unique_ptr<platform::PortalSystemTheme> theme_;
};

TEST_F(PortalSystemThemeTest, AnimationsAreReducedOnlyWhenTheDesktopTurnsThemOff) {
    const struct {
        const char* what;
        std::optional<QVariant> enabled; // none: the portal does not know the key
        bool reduced;
    } cases[] = {
        {"turned off", QVariant(false), true},
        {"turned on", QVariant(true), false},
        {"not known to the portal", std::nullopt, false},
        {"not a boolean", QVariant(QStringLiteral("false")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh portal and theme, so the fixture is taken down and set up by
        // hand; gtest's own calls cover the start of the first case and the end of the last.
        TearDown();
        SetUp();
        FakeSettingsPortal::Values values;
        if (c.enabled) values[{desktopInterface, enableAnimations}] = *c.enabled;
        ASSERT_NO_FATAL_FAILURE(servePortal(values));
        // The text "false" would become the boolean false through QVariant::toBool. Expecting no
        // reduction there means that only a real boolean counts.
        EXPECT_EQ(theme().reducesAnimations(), c.reduced);
    }
}

TEST_F(PortalSystemThemeTest, WithoutAPortalAnimationsStayOn) {
    EXPECT_FALSE(theme().reducesAnimations());
}

TEST_F(PortalSystemThemeTest, ADesktopChangeIsFollowedAndTold) {
    ASSERT_NO_FATAL_FAILURE(servePortal({{{desktopInterface, enableAnimations}, QVariant(true)},
                                         {{QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme")}, QVariant(uint(1))}}));
    int told = 0;
    QObject::connect(&theme(), &platform::SystemTheme::changed, [&] { ++told; });
    EXPECT_FALSE(theme().reducesAnimations());
    EXPECT_FALSE(theme().isLight()) << "the portal asked for dark colours";

    sendChange(desktopInterface, enableAnimations, false);
    ASSERT_TRUE(runUntil([&] { return theme().reducesAnimations(); }));
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(theme().isLight()) << "the colours stay as they were";

    // Sent ahead of the change that is waited for: signals of one sender arrive in order, so by
    // the time animations are back on this one has been handled, and a count of 3 would give it
    // away.
    sendChange(desktopInterface, QStringLiteral("cursor-size"), 48);
    sendChange(desktopInterface, enableAnimations, true);
    ASSERT_TRUE(runUntil([&] { return !theme().reducesAnimations(); }));
    EXPECT_EQ(told, 2) << "another key of the same group tells nothing";
}

} // namespace

#include "portal_system_theme_test.moc"
