#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// Two broadcast channels: notices to show once, and a working indicator (a text, or nothing to
// clear it). A notice said while no screen listens to `notice` is kept, and handed in order to
// the first listener that connects, once; the working indicator only tells listeners of the time.
class Notices : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void say(const QString& text);
    void working(const std::optional<QString>& text) { Q_EMIT workingChanged(text); }

    // The notices waiting for a listener.
    QStringList kept() const { return kept_; }

Q_SIGNALS:
    void notice(const QString& text);
    void workingChanged(const std::optional<QString>& text);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    bool heard() const;
    void handOver();

    QStringList kept_;
};

} // namespace app
