// The host program with a probe in place of the app: it prints every call that the host makes on
// the four channels as one line on standard output ("call <channel> <method> <json argument>"),
// and makes the calls that the test writes on standard input ("<channel> <method> [<json>]"),
// printing each answer ("reply <channel> <method> <json value>" or "failed <channel> <method>").
#include "host/host_entry.h"
#include "ks_core/base/method_channel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QQuickItem>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// These names are also the keys of channels_, so an input line that names another channel is
// dropped by readInput().
const QStringList channelNames{QStringLiteral("kestrand/links"), QStringLiteral("kestrand/live_resize"),
                               QStringLiteral("kestrand/tray"), QStringLiteral("kestrand/taskbar")};

void say(const QString& line) {
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    // Standard output into a pipe is buffered in blocks; without the flush a test waiting for a
    // line would not see it until the buffer fills or the program ends.
    std::fflush(stdout);
}

QString json(const QVariant& value) {
    // A JSON document holds an array or an object at its top, so the value is wrapped in an array:
    // no value prints as [null], and an empty list as [[]].
    return QString::fromUtf8(QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact));
}

class Probe : public QObject {
public:
    Probe(ks::ChannelMessenger& messenger, QObject* parent) : QObject(parent) {
        for (const QString& name : channelNames) {
            auto channel = std::make_unique<ks::MethodChannel>(&messenger, name, ks::ChannelMessenger::End::app);
            channel->setMethodCallHandler([name](const ks::MethodCall& call, ks::MethodResult result) {
                say(QStringLiteral("call %1 %2 %3").arg(name, call.method, json(call.arguments)));
                // Answers with no value, whatever the method, so that a host call waiting for its
                // answer can go on.
                result.success();
            });
            channels_.emplace(name, std::move(channel));
        }
        input_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(input_, &QSocketNotifier::activated, this, [this] { readInput(); });
        // Printed once the handlers and the input are connected, so a test that has seen this line
        // can write its calls.
        say(QStringLiteral("started"));
    }

private:
    void readInput() {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // At the end of input the descriptor stays readable, and the notifier would fire again and
        // again if it were left on.
        if (count <= 0) {
            input_->setEnabled(false);
            return;
        }
        pending_.append(buffer, count);
        qsizetype end;
        // A read may end in the middle of a line or of a UTF-8 character, so only whole lines are
        // decoded and the rest waits in pending_ for the next read.
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending_.left(end));
            pending_.remove(0, end + 1);
            const QStringList parts = line.split(u' ');
            if (parts.size() < 2 || !channels_.count(parts[0])) continue;
            QVariant argument;
            if (parts.size() > 2) {
                // The JSON may itself hold spaces, so the pieces are joined again. For
                // "kestrand/links inTray true" the text is "true", parsed as [true], and its first
                // element is the argument.
                const QString text = QStringList(parts.mid(2)).join(u' ');
                argument = QJsonDocument::fromJson(("[" + text + "]").toUtf8()).array().first().toVariant();
            }
            makeCall(parts[0], parts[1], argument);
        }
    }

    void makeCall(QString channel, QString method, QVariant argument) {
        // The values are parameters and not captures: the coroutine keeps its parameters across
        // co_await, while this temporary lambda and its captures would be gone. The task is
        // dropped, but a QCoro task starts at once and runs on without its handle.
        [](ks::MethodChannel* target, QString channelName, QString name, QVariant value) -> QCoro::Task<void> {
            try {
                const QVariant answer = co_await target->call(name, value);
                say(QStringLiteral("reply %1 %2 %3").arg(channelName, name, json(answer)));
            } catch (const std::exception&) {
                say(QStringLiteral("failed %1 %2").arg(channelName, name));
            }
        }(channels_.at(channel).get(), channel, method, argument);
    }

    std::map<QString, std::unique_ptr<ks::MethodChannel>> channels_;
    QSocketNotifier* input_ = nullptr;
    QByteArray pending_;
};

} // namespace

int main(int argc, char* argv[]) {
    return host::runHost(argc, argv, [](QQmlEngine&, QQuickItem& view, const QStringList& arguments,
                                        ks::ChannelMessenger& messenger, ks::TextureRegistry&) {
        new Probe(messenger, &view); // goes with the view
        say(QStringLiteral("arguments %1").arg(json(arguments)));
    }, QStringLiteral("0.0-probe"));
}
