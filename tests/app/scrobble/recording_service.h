#pragma once

// A scrobble service whose transport only records: every play it submits and every play it
// announces, each at once and successfully. The queue, its saving and the send loop are the real
// ones.

#include "app/scrobble/scrobble_service.h"

namespace kstest {

class RecordingService final : public app::ScrobbleService {
public:
    RecordingService(QString id, app::Preferences& preferences, ks::Clock& clock)
        : ScrobbleService(std::move(id), preferences, clock, nullptr) {}
    ~RecordingService() override { goingAway(); }

    void setConnected(bool on) {
        on_ = on;
        Q_EMIT changed();
    }

    QList<app::Listen> announced;
    QList<app::Listen> submitted;

    QStringList announcedTitles() const { return titlesOf(announced); }
    QStringList submittedTitles() const { return titlesOf(submitted); }

protected:
    bool connected() const override { return on_; }
    int batchSize() const override { return 50; }
    QCoro::Task<void> submit(QList<app::Listen> batch) override {
        submitted.append(batch);
        co_return;
    }
    QCoro::Task<void> announce(app::Listen listen) override {
        announced.append(listen);
        co_return;
    }

private:
    static QStringList titlesOf(const QList<app::Listen>& listens) {
        QStringList titles;
        for (const app::Listen& listen : listens) titles.append(listen.title);
        return titles;
    }

    bool on_ = true;
};

} // namespace kstest
