/*
 * Loads the built plug-in into a host and drives it from the app's end of its channel, turning
 * each asynchronous reply into a plain return value. The typed helpers go through value(), which
 * marks the test as failed on an error, while call() hands the error back for tests that expect
 * one. feedUntil() repeats addPcm(), processing events between turns, until the returned status
 * meets a condition.
 */
#include "tests/scopeview_plugin/scopeview_world.h"

#include "tests/support/task_runner.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace kstest {

ScopeviewWorld::ScopeviewWorld() {
    // The messenger and the registry are declared ahead of the host, so both already exist here.
    plugins = std::make_unique<host::PluginHost>(messenger, textures);
    plugins->load(QStringLiteral(KS_SCOPEVIEW_PLUGIN));
}

ScopeviewWorld::~ScopeviewWorld() {
    plugins.reset();
    // The views go once the registry hands back their textures.
    QCoreApplication::processEvents();
}

ScopeviewWorld::Answer ScopeviewWorld::call(const QString& method, const QVariant& arguments) {
    Answer answer;
    try {
        answer.value = runTask(channel.call(method, arguments));
    } catch (const ks::MissingPlugin& failure) {
        answer.code = QStringLiteral("missingPlugin");
        answer.message = failure.message();
    } catch (const ks::MethodNotImplemented& failure) {
        answer.code = QStringLiteral("notImplemented");
        answer.message = failure.message();
    } catch (const ks::MethodCallFailed& failure) {
        answer.code = failure.code();
        answer.message = failure.message();
    }
    return answer;
}

QVariant ScopeviewWorld::value(const QString& method, const QVariant& arguments) {
    const Answer answer = call(method, arguments);
    EXPECT_TRUE(answer.code.isEmpty()) << method.toStdString() << ": " << answer.code.toStdString() << " "
                                       << answer.message.toStdString();
    // EXPECT does not end the test: after an error the caller gets an invalid QVariant, which
    // create() turns into 0 and addPcm() into an empty map.
    return answer.value;
}

qint64 ScopeviewWorld::create(const QVariantMap& arguments) { return value(QStringLiteral("create"), arguments).toLongLong(); }

QVariantMap ScopeviewWorld::addPcm(qint64 id, const QList<float>& samples) {
    return value(QStringLiteral("addPcm"), QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("samples"), QVariant::fromValue(samples)}})
        .toMap();
}

QVariantMap ScopeviewWorld::status(qint64 id) {
    // The same method without a samples key, so the status comes back with no audio sent.
    return value(QStringLiteral("addPcm"), QVariantMap{{QStringLiteral("id"), id}}).toMap();
}

bool ScopeviewWorld::feedUntil(qint64 id, const std::function<QList<float>(int turn)>& samples,
                               const std::function<bool(const QVariantMap& status)>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // The clock is read only between turns, so the last turn may overrun timeoutMs, and a time-out
    // of 0 feeds nothing.
    for (int turn = 0; clock.elapsed() < timeoutMs; ++turn) {
        if (done(addPcm(id, samples(turn)))) return true;
        QThread::msleep(16);
        QCoreApplication::processEvents();
    }
    return false;
}

bool haveDisplay() { return !qEnvironmentVariable("DISPLAY").isEmpty(); }

QByteArray systemPreset(const QString& name) {
    QFile file(QStringLiteral("/usr/share/projectM/presets/presets_projectM/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

} // namespace kstest
