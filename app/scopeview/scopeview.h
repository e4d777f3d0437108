#pragma once

#include "ks_core/base/channel_messenger.h"
#include "ks_core/base/method_channel.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace app {

// One view of the visualizer plug-in, driven over the channel "scopeview": it remembers the
// view's id and the last status the plug-in reported. After `dispose` nothing more is sent.
// Failures of the plug-in (a missing plug-in, its error replies) are passed on as they come.
// UI thread only.
class Scopeview {
public:
    static constexpr const char* channelName = "scopeview";
    static constexpr int fps = 60;
    static constexpr double transition = 3.0;

    // Creates a view of the size; the texture folder is sent only when given.
    static QCoro::Task<std::unique_ptr<Scopeview>> create(ks::ChannelMessenger* messenger, int width, int height,
                                                          std::optional<QString> texturePath = std::nullopt);

    qint64 id() const { return id_; }
    bool disposed() const { return status_->disposed; }
    // The ticket of the preset load finished last, negated when it failed; 0 before any.
    qint64 loaded() const { return status_->loaded; }
    const std::optional<QString>& loadError() const { return status_->loadError; }
    const std::optional<QString>& error() const { return status_->error; }
    qint64 taken() const { return status_->taken; }

    // The ticket of this load; 0 after dispose.
    QCoro::Task<qint64> loadPreset(QByteArray data, bool smooth);
    // Feeds interleaved stereo samples and takes the status from the answer.
    QCoro::Task<void> addPcm(QList<float> samples);
    QCoro::Task<void> resize(int width, int height);
    QCoro::Task<void> dispose();

private:
    struct Status {
        bool disposed = false;
        qint64 loaded = 0;
        std::optional<QString> loadError;
        std::optional<QString> error;
        qint64 taken = 0;
    };

    Scopeview(std::unique_ptr<ks::MethodChannel> channel, qint64 id);
    // Takes the members of an "addPcm" answer in order; throws at the first of the wrong type.
    static void takeStatus(Status& status, const QVariant& answer);

    std::unique_ptr<ks::MethodChannel> channel_;
    qint64 id_;
    std::shared_ptr<Status> status_ = std::make_shared<Status>();
};

} // namespace app
