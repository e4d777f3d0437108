#pragma once

#include "app/core/lyrics/shared_task.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace app {

// Lookups kept by key for the life of their owner: callers of a key share its pending or finished
// outcome, and a failed lookup is dropped so that the next caller asks again. Used on one thread.
template <typename T>
class KeptTasks {
public:
    using Compute = std::function<QCoro::Task<T>()>;

    QCoro::Task<T> kept(QString key, Compute compute) {
        auto tasks = tasks_; // the owner may go while this waits
        std::shared_ptr<SharedTask<T>> task = tasks->value(key);
        if (!task) {
            task = std::make_shared<SharedTask<T>>(compute());
            tasks->insert(key, task);
        }
        try {
            auto waiting = task->wait(); // named: GCC 12 destroys awaited temporaries twice
            co_return co_await std::move(waiting);
        } catch (...) {
            const auto now = tasks->constFind(key);
            if (now != tasks->cend() && *now == task) tasks->remove(key);
            throw;
        }
    }

    bool holds(const QString& key) const { return tasks_->contains(key); }

private:
    using Tasks = QHash<QString, std::shared_ptr<SharedTask<T>>>;
    std::shared_ptr<Tasks> tasks_ = std::make_shared<Tasks>();
};

} // namespace app
