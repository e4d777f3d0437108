#pragma once

#include "app/ui/library/common/library_dialogs.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QVariantMap>

namespace app {

// The play actions' dialogs, drawn in the window of a view (the anchor): each dialog is a QML
// file below the library's folder, named by its path there, whose root offers `open(anchor)` and answers through the dialog route's
// `closedWith`. A dialog whose window goes away answers nothing.
class QuickLibraryDialogs : public QObject, public LibraryDialogs {
    Q_OBJECT

public:
    explicit QuickLibraryDialogs(QQuickItem* anchor, QObject* parent = nullptr);

    QCoro::Task<PlaylistPick> pickPlaylist(QString label, QList<PickerRow> rows) override;
    QCoro::Task<std::optional<QString>> askName(QString title, QString initial, QString label) override;
    QCoro::Task<std::optional<std::pair<QString, QString>>> askNewPlaylist(QList<PlaylistHome> homes) override;
    QCoro::Task<bool> confirm(Confirmation confirmation) override;
    void showFoundIn(FoundInModel* model) override;
    void showCredits(ks::Track track, std::function<void(const ks::ArtistRef&)> open) override;

    // A toast host for a context: the view's window shows the text for that long.
    static std::function<void(const QString&, int)> toastsIn(QQuickItem* anchor);

    // Opens the dialog of the file (of this folder, or a "qrc:" address) with those properties;
    // answers the value it closed with (invalid when dismissed).
    QCoro::Task<QVariant> show(QString file, QVariantMap properties);

private:
    // Makes the dialog's launcher and opens it; the route, or none.
    QObject* open(const QString& file, const QVariantMap& properties, QObject* owned = nullptr);

    QPointer<QQuickItem> anchor_;
};

} // namespace app
