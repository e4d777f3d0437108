#include "tests/support/task_runner.h"
#include "tests/support/temp_app_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

struct Started {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray errors;
};

void start(Started& host) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.process->setProcessEnvironment(environment);
    QObject::connect(host.process.get(), &QProcess::readyReadStandardError,
                     [&host] { host.errors += host.process->readAllStandardError(); });
    host.process->start(QStringLiteral(KS_HOST_PROGRAM), QStringList());
    ASSERT_TRUE(host.process->waitForStarted(10'000));
}

} // namespace

TEST(HostProgram, startsItsWindowAndQuitsCleanlyWhenAskedToEnd) {
    kstest::TempAppSupport support;
    Started host;
    start(host);
    ASSERT_TRUE(kstest::runUntil([&] { return host.errors.contains("window: first frame drawn"); },
                                 std::chrono::seconds(30)))
        << host.errors.toStdString();

    host.process->terminate(); // SIGTERM, as a session logout would send
    ASSERT_TRUE(host.process->waitForFinished(10'000));
    EXPECT_EQ(host.process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.process->exitCode(), 0) << host.errors.toStdString();
}
