#pragma once

#include "app/updates/changelog.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class Updater;

// The releases the panel shows: the fetched changelog when one arrived (even an empty one), else
// the shipped one; releases without notes left out, newest version first.
QList<ReleaseEntry> whatsNewEntries(const std::optional<QList<ReleaseEntry>>& fetched,
                                    const std::optional<QList<ReleaseEntry>>& shipped);
// Dates are written month first in the United States.
bool monthFirstIn(const QLocale& locale);

struct ReleaseBadge {
    QString text;
    QString tone;
    bool dot = false;
};
// "Your version" on the running one, "Not installed yet" on a newer one (when the running
// version is known), none on older ones.
std::optional<ReleaseBadge> releaseBadge(const QString& version, const QString& running);
// The badge of a note's kind: "Heads up", "New", "Improved", "Fixed".
ReleaseBadge noteBadge(NoteType type);

// The release notes of the Updates page: the shipped notes, read when the panel is shown, and
// the update server's, asked for at first and each time an update becomes pending or stops
// being pending. Only the newest two releases show until "Earlier versions" is pressed. UI
// thread only.
class WhatsNewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY changed)
    Q_PROPERTY(QVariantList releases READ releases NOTIFY changed)
    Q_PROPERTY(bool earlierShown READ earlierShown NOTIFY changed)
    Q_PROPERTY(bool noNotes READ noNotes NOTIFY changed)

public:
    static constexpr int newestShown = 2;

    explicit WhatsNewModel(QObject* parent = nullptr);
    ~WhatsNewModel() override;

    QObject* stores() const { return stores_; }
    void setStores(QObject* stores);
    void setUpdater(Updater* updater);
    void setLocale(const QLocale& locale);

    // Each release: version, date, badge (text, tone, dot; empty text for none) and its notes
    // (badge, tone, title, weight, blocks of {kind: "paragraph" | "bullets", text | items}).
    QVariantList releases() const;
    // The "Earlier versions" link: more releases than the newest two, not yet expanded.
    bool earlierShown() const;
    // The shipped notes were read and no release is left to show.
    bool noNotes() const;

    Q_INVOKABLE void expand();

Q_SIGNALS:
    void changed();

private:
    void readShipped();
    void followUpdater();

    QPointer<QObject> stores_;
    QPointer<Updater> updater_;
    QLocale locale_ = QLocale::system();
    std::optional<QList<ReleaseEntry>> shipped_;
    std::optional<QList<ReleaseEntry>> fetched_;
    std::optional<bool> askedPending_;
    bool expanded_ = false;
    bool readingShipped_ = false;
};

} // namespace app
