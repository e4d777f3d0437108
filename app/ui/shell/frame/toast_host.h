#pragma once

#include "ks_core/base/clock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <vector>

namespace app {

class ToastHost;

// One message of a window's toast host: what it shows (`kind` "text", "busy", "undo" or "pass",
// with `text` and, for an undo toast, its countdown) and how long it stays. `leaving` is set
// while it animates out. Made by whoever shows it, owned by the host.
class ShellToast : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Toasts are shown through the toast host.")
    Q_PROPERTY(QString kind READ kind CONSTANT)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool leaving READ leaving NOTIFY leavingChanged)
    Q_PROPERTY(QObject* countdown READ countdown CONSTANT)

public:
    ShellToast(QString kind, QString text, qint64 durationMs, QObject* parent = nullptr);

    QString kind() const { return kind_; }
    QString text() const { return text_; }
    void setText(const QString& text);
    qint64 durationMs() const { return durationMs_; }
    bool leaving() const { return leaving_; }
    QObject* countdown() const { return countdown_; }
    void setCountdown(QObject* countdown) { countdown_ = countdown; }

    // Called once when the toast comes on screen.
    std::function<void()> onShown;
    // The undo toast's button.
    std::function<void()> onUndo;
    Q_INVOKABLE void undo();

Q_SIGNALS:
    void textChanged();
    void leavingChanged();

private:
    friend class ToastHost;
    QString kind_;
    QString text_;
    qint64 durationMs_;
    bool leaving_ = false;
    QObject* countdown_ = nullptr;
};

// The toast host of a window: it shows one toast at a time and queues the others, hides a toast
// when its time is up (it animates out over `leaveMs`), and can remove its current toast at once
// or hide it with its closing animation. UI thread only.
class ToastHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The library shell makes the toast host.")
    Q_PROPERTY(QObject* current READ currentObject NOTIFY currentChanged)

public:
    static constexpr qint64 defaultMs = 4000;
    static constexpr qint64 leaveMs = 180;

    explicit ToastHost(ks::Clock& clock = ks::Clock::system(), QObject* parent = nullptr);
    ~ToastHost() override;

    ks::Clock& clock() const { return clock_; }

    // Queues the toast; it shows at once when nothing else is shown.
    ShellToast* show(std::unique_ptr<ShellToast> toast);
    ShellToast* showText(const QString& text, qint64 durationMs = defaultMs);

    ShellToast* current() const { return current_.get(); }
    QObject* currentObject() const { return current_.get(); }
    int queued() const { return int(queue_.size()); }

    // Takes the current toast away without its closing animation; the next one shows.
    Q_INVOKABLE void removeCurrent();
    // Lets the current toast animate out; the next one shows after that.
    Q_INVOKABLE void hideCurrent();
    // Closes the toast wherever it is: hidden when shown, dropped when queued.
    void close(ShellToast* toast);

Q_SIGNALS:
    void currentChanged();

private:
    void next();

    ks::Clock& clock_;
    std::unique_ptr<ShellToast> current_;
    std::vector<std::unique_ptr<ShellToast>> queue_;
    std::unique_ptr<ks::ClockTimer> duration_;
    std::unique_ptr<ks::ClockTimer> leave_;
};

} // namespace app
