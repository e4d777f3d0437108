#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

class MilkdropPresets;
class MilkdropPresetsPanelState;

// The name editor of a favourites folder's row: it reports exactly once, with the typed text
// (Enter, losing the focus, or being removed) or with nothing (Escape), on the next turn of the
// event loop. Removed together with the card, it still renames the folder through the library.
class InlineNameState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* card READ card WRITE setCard NOTIFY changed)
    Q_PROPERTY(QString folderId MEMBER folderId_ NOTIFY changed)
    Q_PROPERTY(QString text MEMBER text_ NOTIFY changed)
    Q_PROPERTY(bool done READ done NOTIFY changed)
    Q_PROPERTY(int maxLength READ maxLengthOf CONSTANT)

public:
    static constexpr int maxLength = 120;

    using QObject::QObject;
    ~InlineNameState() override;

    QObject* card() const;
    void setCard(QObject* card);
    bool done() const { return done_; }
    int maxLengthOf() const { return maxLength; }

    // Ends the editing with the typed text, or with nothing for a string-less value (a cancel).
    Q_INVOKABLE void finish(const QVariant& value);

Q_SIGNALS:
    void changed();

private:
    static void report(QPointer<MilkdropPresetsPanelState> card, QPointer<MilkdropPresets> library,
                       const QString& folderId, const std::optional<QString>& name);

    QPointer<MilkdropPresetsPanelState> card_;
    QPointer<MilkdropPresets> library_;
    QString folderId_;
    QString text_;
    bool done_ = false;
};

} // namespace app
