#pragma once

// A signed-in owner on the fake KS Server with the owner's routes, for the people screens.

#include "app/backends/ksserver/ks_loopback.h"
#include "app/backends/ksserver/ks_server_backend.h"
#include "app/ui/settings/ks/ks_screen_clock.h"
#include "tests/app/backends/ksserver/fake_ks_people.h"
#include "tests/support/fake_clock.h"
#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <memory>

namespace kspeopletest {

using Json = nlohmann::ordered_json;

// A local time as the server writes it (UTC), so that the day shown is the day given.
inline std::string at(int year, int month, int day, int hour = 12) {
    return QDateTime(QDate(year, month, day), QTime(hour, 0)).toUTC().toString(Qt::ISODate).toStdString();
}

class PeopleTest : public ::testing::Test {
protected:
    PeopleTest() {
        server.setFeatures({"accounts", "access", "code-access", "recovery", "pairing"});
        server.makeLibrary(1);
        server.serveLibrary();
        app::setKsScreenClock(&clock);
    }
    ~PeopleTest() override { app::setKsScreenClock(nullptr); }

    // A backend signed in to the fake, with the server's features read anew.
    std::unique_ptr<app::KsServerBackend> signedIn() {
        auto backend = std::make_unique<app::KsServerBackend>(server.key(), QStringLiteral("den"), server.address(), true,
                                                              server.token, &relay);
        kstest::runTask(backend->load());
        return backend;
    }

    kstest::FakeKsServer server;
    kstest::FakeKsPeople people{server};
    app::KsLoopback relay{0};
    // 10 May 2026, noon local time.
    kstest::FakeClock clock{QDateTime(QDate(2026, 5, 10), QTime(12, 0)).toMSecsSinceEpoch()};
};

} // namespace kspeopletest
