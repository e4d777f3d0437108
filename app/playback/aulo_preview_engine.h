#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>

namespace app {

class LocalPlayer;

// The preview's own player beside the main one: a second player of the libmpv bridge, made on
// first use and kept until `dispose`.
class AuloPreviewEngine final : public QObject {
    Q_OBJECT

public:
    explicit AuloPreviewEngine(QObject* parent = nullptr);
    ~AuloPreviewEngine() override;

    // Sets the volume and the source and starts playing; fails with a message that can be shown
    // when the preview cannot be opened or started.
    QCoro::Task<void> play(QString url, double volume);
    QCoro::Task<void> stop();
    QCoro::Task<void> setVolume(double volume);
    QCoro::Task<void> dispose();

Q_SIGNALS:
    // The preview played to its end or failed while playing.
    void ended();

private:
    LocalPlayer& engine();

    std::unique_ptr<LocalPlayer> player_;
    int starting_ = 0; // the plays that are starting now
};

} // namespace app
