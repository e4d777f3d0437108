#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace app {

class AppSettings;
class AppState;
class LibraryFilter;

// Finds out whether the selected libraries of the current source hold any composer, and keeps
// the answer in the settings so that the navigation can show or hide the composers view. Only
// the newest run's answer is applied; a run with nothing changed since the last reads nothing.
class ComposerCheck {
public:
    QCoro::Task<void> run(AppState& app, const LibraryFilter& filter, AppSettings& settings);

private:
    struct Key {
        const void* library = nullptr;
        qint64 libraryVersion = 0;
        qint64 artistsVersion = 0;
        QString choice;
        bool operator==(const Key&) const = default;
    };
    std::optional<Key> last_;
    // A run that resumes after the check is gone leaves at once.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace app
