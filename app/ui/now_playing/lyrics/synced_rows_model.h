#pragma once

#include "app/ui/now_playing/lyrics/synced_row.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

// The rows of synced lyrics for the follower's list: each row's words (empty for a pause), its
// place relative to the current group ("past", "current" or "coming") and whether it carries the
// keyboard ring. Only the rows whose place or ring changed are told.
class SyncedRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the synced lyrics follower")

public:
    enum Role { TextRole = Qt::UserRole + 1, PauseRole, ModeRole, RingRole };
    enum class Mode { past, current, coming };

    explicit SyncedRowsModel(QList<SyncedRow> rows, QObject* parent = nullptr);

    const QList<SyncedRow>& rows() const { return rows_; }
    Mode modeOf(int index) const;
    static QString toString(Mode mode);

    // The current group's first and last rows (both -1: none).
    void setGroup(int first, int last);
    void setRing(std::optional<int> ring);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void tell(int from, int to, int role);

    QList<SyncedRow> rows_;
    int first_ = -1;
    int last_ = -1;
    std::optional<int> ring_;
};

} // namespace app
