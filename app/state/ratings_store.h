#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <optional>

namespace ks {
class MusicBackend;
}

namespace app {

// The ratings the user set, shown at once while the source applies them. UI thread only.
class RatingsStore : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Shows the rating at once, then asks the library; keeps the rating the source applied, or
    // puts the old one back when the source refuses (unless a newer rating came in meanwhile),
    // and passes the refusal on. The library must outlive the task.
    QCoro::Task<void> set(ks::MusicBackend& library, QString itemId, double rating);
    double ratingOf(const QString& itemId, std::optional<double> fallback = std::nullopt) const;
    bool holds(const QString& itemId) const { return ratings_.contains(itemId); }
    void clear();

Q_SIGNALS:
    void changed();

private:
    QHash<QString, double> ratings_;
    QHash<QString, quint64> generations_; // the latest `set` per item
    quint64 nextGeneration_ = 0;
};

} // namespace app
