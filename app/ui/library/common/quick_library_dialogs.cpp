/*
 * Shows QML dialogs over the anchor view and turns what they close with into typed answers. The
 * awaiting methods pack their arguments into a property map, go through show() and decode the
 * QVariant it returns; showFoundIn() and showCredits() call open() directly and return at once.
 * open() makes a launcher object whose lifetime is tied to the route it opens, and a DialogAnswer
 * child of the route reduces its signals to one answer. Without an anchor, engine or window
 * nothing opens, and the awaiting methods answer as if dismissed.
 */
#include "app/ui/library/common/quick_library_dialogs.h"

#include "app/ui/fx/menus/fx_dialog_host.h"
#include "app/ui/library/common/found_in_model.h"
#include "app/ui/library/track_lists/track_credits.h"
#include "ks_core/base/signal_wait.h"
#include "ks_core/works.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>

namespace app {

namespace {

// Takes the one answer of a dialog route, also when the route goes without one.
class DialogAnswer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool taken = false;
public Q_SLOTS:
    // A route that closes with a value is destroyed later as well, so both signals can arrive
    // here. The flag is set before emitting, which lets the first one win and keeps the later
    // empty value from becoming a second answer.
    void take(const QVariant& value) {
        if (taken) return;
        taken = true;
        Q_EMIT answered(value);
    }
Q_SIGNALS:
    void answered(const QVariant& value);
};

// Separates a dismissed dialog from an entered text: an invalid, null or non-text value gives
// none.
std::optional<QString> textOf(const QVariant& value) {
    if (!value.isValid() || value.isNull() || !value.canConvert<QString>()) return std::nullopt;
    return value.toString();
}

} // namespace

std::function<void(const QString&, int)> QuickLibraryDialogs::toastsIn(QQuickItem* anchor) {
    // The returned function can outlive the view, so it holds a guarded pointer and drops the
    // toast once the view is gone.
    QPointer<QQuickItem> view = anchor;
    return [view](const QString& text, int durationMs) {
        if (!view) return;
        FxDialogHost host;
        host.showToast(view, text, {{QStringLiteral("durationMs"), durationMs}});
    };
}

QuickLibraryDialogs::QuickLibraryDialogs(QQuickItem* anchor, QObject* parent) : QObject(parent), anchor_(anchor) {}

// Takes over `owned` on every path: it is deleted when no launcher can be made, and otherwise
// becomes the launcher's child and dies with it. A caller must not delete it afterwards, nor count
// on it still existing when this returns null.
QObject* QuickLibraryDialogs::open(const QString& file, const QVariantMap& properties, QObject* owned) {
    QQuickItem* anchor = anchor_;
    QQmlEngine* engine = anchor ? qmlEngine(anchor) : nullptr;
    if (!engine || !anchor->window()) {
        delete owned;
        return nullptr;
    }
    const QUrl url(file.startsWith(QStringLiteral("qrc:")) ? file : QStringLiteral("qrc:/Kestrand/ui/library/") + file);
    QQmlComponent component(engine, url);
    // Created in the anchor's QML context, so the launcher resolves context names as the anchor
    // does.
    QObject* launcher = component.createWithInitialProperties(properties, qmlContext(anchor));
    if (!launcher) {
        qWarning("The %s could not be made: %s", qPrintable(file), qPrintable(component.errorString()));
        delete owned;
        return nullptr;
    }
    // The launcher has no parent, so C++ ownership keeps the QML garbage collector from removing
    // it while the dialog still reads it.
    QQmlEngine::setObjectOwnership(launcher, QQmlEngine::CppOwnership);
    if (owned) owned->setParent(launcher);
    QVariant route;
    QMetaObject::invokeMethod(launcher, "open", Q_RETURN_ARG(QVariant, route),
                              Q_ARG(QVariant, QVariant::fromValue<QObject*>(anchor)));
    QObject* shown = route.value<QObject*>();
    // With no route there is no destroyed signal to free the launcher later, so it goes now, along
    // with `owned`.
    if (!shown) {
        delete launcher;
        return nullptr;
    }
    // The dialog's content reads the launcher until the route has faded out.
    connect(shown, &QObject::destroyed, launcher, &QObject::deleteLater);
    return shown;
}

// Waits for the route to close or be destroyed, whichever comes first. An invalid QVariant stands
// both for a dialog that never opened and for one that went without a value, so callers treat the
// two alike.
QCoro::Task<QVariant> QuickLibraryDialogs::show(QString file, QVariantMap properties) {
    QObject* route = open(file, properties);
    if (!route) co_return QVariant();
    // As a child of the route the answer needs no cleanup of its own. QObject emits destroyed
    // before it deletes its children, so the answer is still alive to receive that signal.
    auto* answer = new DialogAnswer(route);
    // The route is held as a plain QObject, so its closedWith signal is connected by name at run
    // time.
    connect(route, SIGNAL(closedWith(QVariant)), answer, SLOT(take(QVariant)));
    connect(route, &QObject::destroyed, answer, [answer] { answer->take(QVariant()); });
    const std::optional<QVariant> value = co_await ks::nextSignal(answer, &DialogAnswer::answered);
    co_return value.value_or(QVariant());
}

// The dialog answers with a row index, and a negative one asks for a new playlist. With three
// rows, 0 to 2 pick a playlist, -1 makes a new one, and 3 or a value that is no number counts as
// no pick.
QCoro::Task<PlaylistPick> QuickLibraryDialogs::pickPlaylist(QString label, QList<PickerRow> rows) {
    QVariantList shown;
    for (const PickerRow& row : rows)
        shown.append(QVariantMap{{QStringLiteral("name"), row.playlist.title},
                                 {QStringLiteral("picture"), row.picture},
                                 {QStringLiteral("detail"), row.countText}});
    const QVariantMap properties{{QStringLiteral("label"), label}, {QStringLiteral("rows"), shown}};
    const QVariant value = co_await show(QStringLiteral("playlist/PlaylistPicker.qml"), properties);
    if (!value.isValid() || value.isNull()) co_return PlaylistPick::none();
    // A failed conversion also yields 0, which would pick the first row; the flag tells the two
    // apart.
    bool number = false;
    const int index = value.toInt(&number);
    if (!number) co_return PlaylistPick::none();
    if (index < 0) co_return PlaylistPick::newPlaylist();
    if (index >= rows.size()) co_return PlaylistPick::none();
    co_return PlaylistPick::of(rows[index].playlist);
}

QCoro::Task<std::optional<QString>> QuickLibraryDialogs::askName(QString title, QString initial, QString label) {
    const QVariantMap properties{{QStringLiteral("title"), title},
                                 {QStringLiteral("initial"), initial},
                                 {QStringLiteral("label"), label}};
    const QVariant value = co_await show(QStringLiteral("common/NamePrompt.qml"), properties);
    co_return textOf(value);
}

QCoro::Task<std::optional<std::pair<QString, QString>>> QuickLibraryDialogs::askNewPlaylist(QList<PlaylistHome> homes) {
    QVariantList chips;
    for (const PlaylistHome& home : homes)
        chips.append(QVariantMap{{QStringLiteral("tag"), home.tag}, {QStringLiteral("label"), home.label}});
    const QVariantMap properties{{QStringLiteral("homes"), chips}};
    const QVariant value = co_await show(QStringLiteral("playlist/NewPlaylistPrompt.qml"), properties);
    const QVariantMap answer = value.toMap();
    // The presence of "name" decides, not its content: a dismissed dialog gives an empty map and
    // so none, while a missing tag comes back as an empty string.
    if (!answer.contains(QStringLiteral("name"))) co_return std::nullopt;
    std::pair<QString, QString> entered{answer.value(QStringLiteral("name")).toString(),
                                        answer.value(QStringLiteral("tag")).toString()};
    co_return entered;
}

QCoro::Task<bool> QuickLibraryDialogs::confirm(Confirmation confirmation) {
    const QVariantMap properties{{QStringLiteral("title"), confirmation.title},
                                 {QStringLiteral("text"), confirmation.text},
                                 {QStringLiteral("cancelLabel"), confirmation.cancel},
                                 {QStringLiteral("confirmLabel"), confirmation.confirm},
                                 {QStringLiteral("confirmId"), confirmation.confirmId},
                                 {QStringLiteral("cancelId"), confirmation.cancelId}};
    const QVariant value = co_await show(QStringLiteral("common/ConfirmDialog.qml"), properties);
    co_return value.isValid() && value.toBool();
}

// Hands the model over to open(), so it lives as long as the launcher and is deleted at once if
// the dialog cannot be shown.
void QuickLibraryDialogs::showFoundIn(FoundInModel* model) {
    open(QStringLiteral("common/FoundInDialog.qml"), {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)}}, model);
}

// Returns without waiting for the dialog. The `open` parameter hides the method of that name,
// hence the explicit `this->` below.
void QuickLibraryDialogs::showCredits(ks::Track track, std::function<void(const ks::ArtistRef&)> open) {
    const bool plain = track.id.startsWith(QStringLiteral("o~"));
    QVariantList rows;
    QList<ks::ArtistRef> names;
    for (const CreditRow& row : creditRows(track)) {
        QVariantList shown;
        for (const CreditName& name : row.names) {
            // The index runs on across rows, because the dialog answers with one number for the
            // whole list: rows of two and one names get 0, 1 and 2. It must be read before the
            // append below to match the name's place in `names`.
            shown.append(QVariantMap{{QStringLiteral("name"), name.artist.name},
                                     {QStringLiteral("note"), name.note.value_or(QString())},
                                     {QStringLiteral("index"), int(names.size())}});
            names.append(name.artist);
        }
        rows.append(QVariantMap{{QStringLiteral("label"), row.label}, {QStringLiteral("names"), shown}});
    }
    QObject* route = this->open(QStringLiteral("track_lists/TrackCreditsDialog.qml"),
                                {{QStringLiteral("title"), track.title},
                                 {QStringLiteral("work"), ks::workLine(track).value_or(QString())},
                                 {QStringLiteral("rows"), rows},
                                 {QStringLiteral("links"), !plain}});
    // Ids with the "o~" prefix get no links, so there is no pick to listen for.
    if (!route || plain || !open) return;
    auto* answer = new DialogAnswer(route);
    connect(route, SIGNAL(closedWith(QVariant)), answer, SLOT(take(QVariant)));
    // The names and callback are copied because this method has returned by the time a name is
    // picked. Nothing awaits here, so the route's destruction needs no handling; an answer that is
    // no number or is out of range is ignored.
    connect(answer, &DialogAnswer::answered, answer, [names, open](const QVariant& value) {
        bool number = false;
        const int index = value.toInt(&number);
        if (number && index >= 0 && index < names.size()) open(names[index]);
    });
}

} // namespace app

#include "quick_library_dialogs.moc"
