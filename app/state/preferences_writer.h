#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace app {

// Writes the preferences file on a thread of its own, so that a large file (a long saved queue)
// never holds the UI thread. Each write hands over the whole content as shared values that nobody
// changes any more. Writes run one after the other, never interleaved; of the writes that queue up
// while one runs only the newest is carried out, as it holds the changes of the others too.
// The writer is made, used and destroyed on one thread (the UI thread).
class PreferencesWriter : public QObject {
    Q_OBJECT

public:
    using Value = std::shared_ptr<const nlohmann::ordered_json>;
    using Values = std::vector<std::pair<std::string, Value>>; // in file order

    static constexpr std::chrono::milliseconds waitLimit{30'000};
    static constexpr std::chrono::milliseconds flushLimit{5'000};

    explicit PreferencesWriter(QString filePath, QObject* parent = nullptr);
    // Waits at most flushLimit for the queued writes; a write still running then is left to finish
    // on its own (it goes through a ".tmp" sibling, so an ended program leaves the file whole).
    // Writes not in the file by then fail.
    ~PreferencesWriter() override;

    // Queues a write of the content. The future finishes once this content, or a later one, is in
    // the file, and fails with a ks::Error when the write that carried it failed or when it took
    // longer than waitLimit. `dropped` are values the caller no longer holds (replaced or removed
    // ones); where the hold passed in is the last one, the writing thread lets them go, so that a
    // large one is not freed on the caller's thread.
    QFuture<void> write(Values values, std::vector<Value> dropped = {});
    // Blocks until every queued write has run or `limit` has passed; false when time ran out.
    bool flush(std::chrono::milliseconds limit);

    // The file's content for the values: one JSON object, indented by two.
    static std::string contentOf(const Values& values);

private:
    struct Shared;
    struct Waiting {
        std::shared_ptr<QPromise<void>> promise;
        std::chrono::steady_clock::time_point deadline;
    };
    static void run(std::shared_ptr<Shared> shared);
    void onEnded(qint64 number, const QString& failure);
    void onLimit();
    void watchLimit();
    static void finish(QPromise<void>& promise, const QString& failure);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    qint64 queued_ = 0;
    std::map<qint64, Waiting> waiting_; // by write number
    QTimer limit_;                      // due at the oldest waiting write's deadline
};

} // namespace app
