#pragma once

#include "app/smart/smart_rules.h"
#include "app/ui/smart_editor/smart_library.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/track.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class CombinedBackend;
class SmartPlaylists;

// The library as the editor read it: the lists, or the failure's text.
struct SmartSnapshot {
    std::optional<SmartLibrary> library;
    QString failure;
};

// The live count beside the smart-playlist editor's form: the rules it shows, evaluated only when
// their effective form changes, at once up to 2,000 tracks and in time slices above that (the
// last result staying on screen meanwhile). Typing reaches it through a 400 ms debounce, the
// other changes at once. UI thread only.
class SmartPreview : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 debounceMs = 400;
    static constexpr qsizetype slicedAbove = 2000;
    static constexpr qsizetype sampleLines = 5;

    enum class State { counting, failed, ready };

    // `current` answers the form's rules as they are now; `home` is the edited playlist's id,
    // none for a new one; `from` names where the tracks come from ("From your whole library").
    SmartPreview(CombinedBackend* backend, SmartPlaylists* smart, std::optional<QString> home, QString from,
                 std::function<SmartRules()> current, ks::Clock& clock, QObject* parent = nullptr);
    ~SmartPreview() override;

    // The library arrived (or failed): the shown rules are evaluated against it.
    void takeSnapshot(const SmartSnapshot& snapshot);
    // The form's rules as they are now, at once; or 400 ms after the last call.
    void showNow();
    void showSoon();
    // The editor went away: no timer fires and no pick still running changes anything.
    void dispose();

    State state() const;
    const SmartRules& shown() const { return shown_; }
    const QList<ks::Track>& picked() const { return picked_; }
    QString failure() const { return snapshot_ ? snapshot_->failure : QString(); }
    // How many times rules were evaluated (at once, or a background pick started).
    int evaluations() const { return evaluations_; }
    // Whether a background pick is still running.
    bool picking() const { return *running_ > 0; }

    // The texts of the column.
    QString countText() const { return thousands(picked_.size()); }
    QString countWord() const;
    QString fromLine() const;
    // "+ 1,495 more" below the sample lines, or empty.
    QString moreText() const;

    // 1234567 is "1,234,567"; 999 stays "999".
    static QString thousands(qint64 n);

Q_SIGNALS:
    void changed();

private:
    void show(const SmartRules& rules);
    void evaluate();
    QCoro::Task<void> pickInSlices(SmartRules effective, QString key);

    CombinedBackend* backend_;
    SmartPlaylists* smart_;
    std::optional<QString> home_;
    QString from_;
    std::function<SmartRules()> current_;
    std::unique_ptr<ks::ClockTimer> debounce_;
    std::optional<SmartSnapshot> snapshot_;
    SmartRules shown_;
    std::optional<QString> lastKey_;
    QList<ks::Track> picked_;
    bool ready_ = false;
    bool disposed_ = false;
    int evaluations_ = 0;
    // Outlives the preview, for the picks that end after it.
    std::shared_ptr<int> running_ = std::make_shared<int>(0);
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
