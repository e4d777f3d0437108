#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <optional>
#include <utility>
#include <vector>

struct mpv_handle;

namespace aulo {

// One libmpv instance and its event loop. libmpv runs on threads of its own; once attached, its
// events are drained on the thread that owns this object and come out as signals there.
class MpvInstance : public QObject {
    Q_OBJECT

public:
    // Creates the instance, sets `options` before it starts, and starts it; throws ks::Error when
    // libmpv cannot be started. Starting takes a while, and may be done on any thread.
    explicit MpvInstance(const std::vector<std::pair<QString, QString>>& options, QObject* parent = nullptr);
    ~MpvInstance() override;
    MpvInstance(const MpvInstance&) = delete;
    MpvInstance& operator=(const MpvInstance&) = delete;

    // The libmpv status (0 or more is success).
    // Drains libmpv's events from now on, beginning with those it has already told, on the thread
    // that owns this object.
    void attach();

    int setProperty(const QString& name, const QString& value);
    int setStringList(const QString& name, const QStringList& values);
    int command(const QStringList& arguments);
    // Sends the command and returns at once; its end comes as commandReplied with `replyId`.
    // libmpv may run calls made meanwhile before it.
    int commandAsync(quint64 replyId, const QStringList& arguments);
    // Asks libmpv to cut short the commands sent with `replyId`; they still reply.
    void abortCommand(quint64 replyId);
    // A property as text; none when libmpv has no value for it.
    std::optional<QString> property(const QString& name) const;
    // A property as a value tree (maps, lists, texts, numbers, flags); invalid when unavailable.
    QVariant node(const QString& name) const;

    void observe(quint64 id, const QString& name);
    void requestLog(const QString& level);
    void addHook(const QString& name, quint64 id);
    void continueHook(quint64 hookId);

Q_SIGNALS:
    void propertyChanged(quint64 id, const QVariant& value);
    void fileStarted(qint64 entryId);
    // The file of the entry that started last is open.
    void fileLoaded(qint64 entryId);
    // reason: libmpv's end-file reason (0 eof, 2 stop, 3 quit, 4 error, 5 redirect).
    void fileEnded(int reason, int error, qint64 entryId);
    // Playback of the open file can start (or goes on) after its opening or a seek.
    void playbackRestarted();
    // libmpv has nothing to play and waits (it comes after the end of the entry that led there).
    void idle();
    void logMessage(const QString& prefix, const QString& level, const QString& text);
    void hookCalled(quint64 id, quint64 hookId);
    // error: libmpv's status for the command (0 or more is success).
    void commandReplied(quint64 replyId, int error);

private:
    static void wakeUp(void* context);
    void drain();

    mpv_handle* handle_ = nullptr;
    std::atomic<bool> drainQueued_{false};
    qint64 startedEntry_ = -1;
};

} // namespace aulo
