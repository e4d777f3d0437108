#pragma once

#include "app/core/shared_outcome.h"
#include "app/smart/smart_rules.h"
#include "app/ui/smart_editor/smart_library.h"
#include "app/ui/smart_editor/smart_preview.h"
#include "ks_core/base/clock.h"
#include "ks_core/models/playlist.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace app {

class CombinedBackend;
class PlaylistsStore;
class SmartPlaylists;

// One rule line of the form: the value exactly as typed.
struct SmartRow {
    SmartField field = SmartField::genre;
    SmartOp op = SmartOp::equals;
    QString value;
};

// The smart-playlist editor's form over the rules of a new or an existing smart playlist: the
// name, the rule rows, match all or any, the order and the length, the preview beside them, and
// the save that creates or updates the playlist through SmartPlaylists. `finished` asks the
// dialog to close; the saved playlist stays readable after. Value texts are set without a
// rebuild of the rows (so that an input keeps its focus); choices rebuild them.
class SmartEditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The smart-playlist editor makes its model.")
    Q_PROPERTY(bool isNew READ isNew CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString saveLabel READ saveLabel CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString nameHint READ nameHint NOTIFY changed)
    Q_PROPERTY(QString limitText READ limitText WRITE setLimitText NOTIFY changed)
    Q_PROPERTY(bool any READ any NOTIFY changed)
    Q_PROPERTY(QString matchNote READ matchNote NOTIFY changed)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString footerText READ footerText NOTIFY changed)
    Q_PROPERTY(QString previewState READ previewState NOTIFY previewChanged)
    Q_PROPERTY(QString previewFailure READ previewFailure NOTIFY previewChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY previewChanged)
    Q_PROPERTY(QString countWord READ countWord NOTIFY previewChanged)
    Q_PROPERTY(QString fromLine READ fromLine NOTIFY previewChanged)
    Q_PROPERTY(QVariantList samples READ samples NOTIFY previewChanged)
    Q_PROPERTY(QString moreText READ moreText NOTIFY previewChanged)
    Q_PROPERTY(QStringList knownGenres READ knownGenres NOTIFY genresChanged)

public:
    struct Services {
        CombinedBackend* backend = nullptr; // must be there
        SmartPlaylists* smart = nullptr;
        PlaylistsStore* playlists = nullptr;
        // Reads the library snapshot once, at the editor's start.
        std::function<QCoro::Task<SmartLibrary>()> library;
        // The known genres for the Genre suggestions.
        std::function<QCoro::Task<QStringList>()> genres;
        // The cover thumbnail address of a sample line.
        std::function<QString(const QString& thumb)> picture;
        ks::Clock* clock = nullptr; // the system's when none
    };

    // A new smart playlist without `playlist`; an existing one with it and its rules.
    SmartEditorModel(Services services, std::optional<ks::Playlist> playlist, std::optional<SmartRules> rules,
                     QObject* parent = nullptr);
    ~SmartEditorModel() override;

    static QString blankError() { return QStringLiteral("Give it a rule, or a number of tracks to keep"); }

    bool isNew() const { return !playlist_; }
    QString title() const;
    QString subtitle() const;
    QString saveLabel() const;
    QString name() const { return name_; }
    void setName(const QString& name);
    QString nameHint() const { return current().suggestedName(); }
    QString limitText() const { return limit_; }
    void setLimitText(const QString& text);
    bool any() const { return any_; }
    QString matchNote() const;
    QString sortLabel() const { return labelOf(sort_); }
    // Per row: field, op, value, hint, unit, valueShown, genre.
    QVariantList rows() const;
    bool saving() const { return saving_; }
    QString error() const { return error_; }
    // The error when there is one, else where the playlist is kept.
    QString footerText() const;
    bool onServer() const;

    // The rules the form says now: every row, blank ones included; the length when it reads as
    // a whole number of at least 1.
    SmartRules current() const;
    static std::optional<int> limitOf(const QString& text);
    const QList<SmartRow>& rowList() const { return rows_; }
    SmartPreview& preview() { return *preview_; }
    QStringList knownGenres() const { return genres_; }

    // The choice menus: {label, checked} per choice, in menu order.
    Q_INVOKABLE QVariantList fieldChoices(int row) const;
    Q_INVOKABLE QVariantList opChoices(int row) const;
    Q_INVOKABLE QVariantList sortChoices() const;

    Q_INVOKABLE void chooseField(int row, int choice);
    Q_INVOKABLE void chooseOp(int row, int choice);
    Q_INVOKABLE void chooseSort(int choice);
    Q_INVOKABLE void chooseAny(bool any);
    Q_INVOKABLE void setValue(int row, const QString& text);
    // A genre suggestion replaced the value: the preview shows it at once.
    Q_INVOKABLE void pickValue(int row, const QString& text);
    Q_INVOKABLE void addRule();
    Q_INVOKABLE void removeRule(int row);
    Q_INVOKABLE void save();
    // The dialog went away: no timer and no late answer changes anything.
    Q_INVOKABLE void dispose();

    QString previewState() const;
    QString previewFailure() const;
    QString countText() const { return preview_->countText(); }
    QString countWord() const { return preview_->countWord(); }
    QString fromLine() const { return preview_->fromLine(); }
    // The first picked tracks: {title, artist, picture}.
    QVariantList samples() const;
    QString moreText() const { return preview_->moreText(); }

    // The playlist the last save answered.
    const std::optional<ks::Playlist>& saved() const { return saved_; }
    QCoro::Task<void> saveNow();

Q_SIGNALS:
    void changed();
    void rowsChanged();
    void previewChanged();
    void genresChanged();
    void finished();

private:
    QCoro::Task<void> readLibrary();
    QCoro::Task<void> readGenres();
    QList<SmartField> fieldsOffered(int row) const;
    bool validRow(int row) const { return row >= 0 && row < rows_.size(); }
    QString fromText() const;

    Services services_;
    std::optional<ks::Playlist> playlist_;
    QString name_;
    QString limit_;
    QList<SmartRow> rows_;
    bool any_ = false;
    SmartSort sort_ = SmartSort::random;
    QStringList genres_;
    bool saving_ = false;
    bool disposed_ = false;
    QString error_;
    std::optional<ks::Playlist> saved_;
    std::shared_ptr<SharedOutcome<SmartSnapshot>> library_ = std::make_shared<SharedOutcome<SmartSnapshot>>();
    std::unique_ptr<SmartPreview> preview_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
