/*
 * Turns calls on one visualizer view into messages on a method channel. create asks for the view
 * and binds the id from the answer, which every later message carries. The plug-in's status comes
 * back only in the answers to addPcm, so the getters are as fresh as the last one. Calls made
 * after dispose return before they reach the channel.
 */
#include "app/scopeview/scopeview.h"

#include "ks_core/base/error.h"

#include <QVariantMap>

namespace app {
namespace {

// Whole numbers are accepted in 32 or 64 bits. Doubles, booleans and texts are refused although
// QVariant could convert them.
bool isChannelInteger(const QVariant& value) {
    return value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong;
}

ks::Error wrongType(const char* method, const char* what) {
    return ks::Error(QStringLiteral("The visualizer's answer to \"%1\" has %2.").arg(QLatin1String(method), QLatin1String(what)));
}

} // namespace

Scopeview::Scopeview(std::unique_ptr<ks::MethodChannel> channel, qint64 id) : channel_(std::move(channel)), id_(id) {}

// The channel belongs to this coroutine until the answer has proved to be an id. If the call fails
// or the answer is wrong, the channel goes with the coroutine and no Scopeview is made.
QCoro::Task<std::unique_ptr<Scopeview>> Scopeview::create(ks::ChannelMessenger* messenger, int width, int height,
                                                          std::optional<QString> texturePath) {
    auto channel = std::make_unique<ks::MethodChannel>(messenger, QString::fromLatin1(channelName), ks::ChannelMessenger::End::app);
    QVariantMap arguments{{QStringLiteral("width"), width},
                          {QStringLiteral("height"), height},
                          {QStringLiteral("fps"), fps},
                          {QStringLiteral("transition"), transition}};
    // Without a path the key is left out altogether, not sent as an empty value.
    if (texturePath) arguments.insert(QStringLiteral("texturePath"), *texturePath);
    auto call = channel->call(QStringLiteral("create"), arguments);
    const QVariant answer = co_await call;
    if (!isChannelInteger(answer)) throw wrongType("create", "no view id");
    // The constructor is private, so std::make_unique could not call it.
    co_return std::unique_ptr<Scopeview>(new Scopeview(std::move(channel), answer.toLongLong()));
}

// The returned ticket only names the load; its outcome shows in loaded() after a later addPcm. For
// ticket 7 that is 7 on success and -7 on failure.
QCoro::Task<qint64> Scopeview::loadPreset(QByteArray data, bool smooth) {
    if (status_->disposed) co_return 0;
    const QVariantMap arguments{{QStringLiteral("id"), id_}, {QStringLiteral("data"), data}, {QStringLiteral("smooth"), smooth}};
    auto call = channel_->call(QStringLiteral("loadPreset"), arguments);
    const QVariant answer = co_await call;
    if (!isChannelInteger(answer)) throw wrongType("loadPreset", "no ticket");
    co_return answer.toLongLong();
}

QCoro::Task<void> Scopeview::addPcm(QList<float> samples) {
    if (status_->disposed) co_return;
    // After the wait only this pointer and the static takeStatus are used, never a member.
    const std::shared_ptr<Status> status = status_; // this object may go while the call waits
    const QVariantMap arguments{{QStringLiteral("id"), id_}, {QStringLiteral("samples"), QVariant::fromValue(samples)}};
    auto call = channel_->call(QStringLiteral("addPcm"), arguments);
    const QVariant answer = co_await call;
    takeStatus(*status, answer);
}

// An answer that is not a map leaves the status untouched. Within a map, a missing "loaded" or
// "taken" keeps its former number, while a missing "loadError" or "error" clears the text, so an
// error lasts only as long as the plug-in repeats it. Members taken before a throw stay: with
// "loaded" 5 and a numeric "error", loaded is 5 and taken is unchanged.
void Scopeview::takeStatus(Status& status, const QVariant& answer) {
    if (answer.typeId() != QMetaType::QVariantMap) return;
    const QVariantMap map = answer.toMap();
    if (const auto loaded = map.constFind(QStringLiteral("loaded")); loaded != map.cend()) {
        if (!isChannelInteger(*loaded)) throw wrongType("addPcm", "a \"loaded\" that is not an integer");
        status.loaded = loaded->toLongLong();
    }
    const auto text = [&](const QString& key, std::optional<QString>& member, const char* what) {
        const auto found = map.constFind(key);
        if (found == map.cend()) {
            member.reset();
            return;
        }
        if (found->typeId() != QMetaType::QString) throw wrongType("addPcm", what);
        member = found->toString();
    };
    text(QStringLiteral("loadError"), status.loadError, "a \"loadError\" that is not a text");
    text(QStringLiteral("error"), status.error, "an \"error\" that is not a text");
    if (const auto taken = map.constFind(QStringLiteral("taken")); taken != map.cend()) {
        if (!isChannelInteger(*taken)) throw wrongType("addPcm", "a \"taken\" that is not an integer");
        status.taken = taken->toLongLong();
    }
}

// The answer's content is ignored, but a failed call still throws out of the wait.
QCoro::Task<void> Scopeview::resize(int width, int height) {
    if (status_->disposed) co_return;
    const QVariantMap arguments{{QStringLiteral("id"), id_}, {QStringLiteral("width"), width}, {QStringLiteral("height"), height}};
    auto call = channel_->call(QStringLiteral("resize"), arguments);
    co_await call;
}

QCoro::Task<void> Scopeview::dispose() {
    if (status_->disposed) co_return;
    // Set before the message is sent, so that calls made during the wait, a second dispose
    // included, return at once. It stays set if the call fails, so dispose is not tried again.
    status_->disposed = true;
    const QVariantMap arguments{{QStringLiteral("id"), id_}};
    auto call = channel_->call(QStringLiteral("dispose"), arguments);
    co_await call;
}

} // namespace app
