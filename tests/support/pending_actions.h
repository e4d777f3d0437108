#pragma once

#include "ks_core/base/error.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QString>

#include <coroutine>
#include <map>
#include <vector>

namespace kstest {

// Asynchronous actions that stay pending until the test ends them, one by one, well or with a
// failure; for tests of code that runs many actions at once or one after another.
class PendingActions {
public:
    QCoro::Task<void> run(int item) {
        started.push_back(item);
        Waiting waiting{this, item};
        co_await waiting;
        if (const auto failure = failures_.find(item); failure != failures_.end()) throw ks::Error(failure->second);
    }

    bool isWaiting(int item) const { return waiting_.count(item) > 0; }

    // Ends the item's action; the code awaiting it goes on before this returns.
    void finish(int item) {
        auto node = waiting_.extract(item);
        if (node.empty()) {
            ADD_FAILURE() << "action " << item << " is not waiting";
            return;
        }
        node.mapped().resume();
    }
    // Ends the item's action with the failure "Action <item> failed."
    void fail(int item) {
        failures_[item] = QStringLiteral("Action %1 failed.").arg(item);
        finish(item);
    }
    // Ends the waiting actions of the items from .. to-1.
    void finishAll(int from, int to) {
        for (int item = from; item < to; ++item)
            if (isWaiting(item)) finish(item);
    }

    // The items whose action started, in the order they started.
    std::vector<int> started;

private:
    struct Waiting {
        PendingActions* actions;
        int item;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { actions->waiting_[item] = handle; }
        void await_resume() const noexcept {}
    };

    std::map<int, std::coroutine_handle<>> waiting_;
    std::map<int, QString> failures_;
};

} // namespace kstest
