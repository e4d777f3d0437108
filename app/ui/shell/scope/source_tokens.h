#pragma once

#include "app/theme/fx_text_style.h"

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace app {

// The text styles and tints of the source menu and the source switcher (the singleton
// `SourceTokens` in QML). Two builders make every style: `ui` in Geist and `mono` in GeistMono.
class SourceTokens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantMap footerItem READ footerItem CONSTANT)
    Q_PROPERTY(QVariantMap groupName READ groupName CONSTANT)
    Q_PROPERTY(QVariantMap issueTitleStyle READ issueTitleStyle CONSTANT)
    Q_PROPERTY(QVariantMap issueReasonStyle READ issueReasonStyle CONSTANT)
    Q_PROPERTY(QVariantMap issuePathStyle READ issuePathStyle CONSTANT)
    Q_PROPERTY(QVariantMap onlyButtonStyle READ onlyButtonStyle CONSTANT)
    Q_PROPERTY(QVariantMap triggerLine1 READ triggerLine1 CONSTANT)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor orange READ orange CONSTANT)
    Q_PROPERTY(QColor plexGold READ plexGold CONSTANT)
    Q_PROPERTY(QColor warmLight READ warmLight CONSTANT)
    Q_PROPERTY(QColor warmMuted READ warmMuted CONSTANT)
    Q_PROPERTY(QColor tileGrey READ tileGrey CONSTANT)
    Q_PROPERTY(QColor glyphGrey READ glyphGrey CONSTANT)

public:
    explicit SourceTokens(QObject* parent = nullptr) : QObject(parent) {}
    static SourceTokens* create(QQmlEngine*, QJSEngine*) { return new SourceTokens; }

    // Geist at `size` with a line of `line` px; the primary text colour and weight 400 unless given.
    static FxTextStyle uiStyle(double size, double line, std::optional<QColor> colour = std::nullopt, int weight = 400);
    // GeistMono at 11, weight 400, tabular figures, with a line of `line` px.
    static FxTextStyle monoStyle(std::optional<QColor> colour, double line);

    Q_INVOKABLE QVariantMap ui(double size, double line, const QVariant& colour = QVariant(), int weight = 400) const;
    Q_INVOKABLE QVariantMap mono(const QVariant& colour, double line) const;
    Q_INVOKABLE QVariantMap row(const QVariant& colour) const { return ui(13, 16, colour); }
    Q_INVOKABLE QVariantMap count(const QVariant& colour) const { return mono(colour, 14); }
    Q_INVOKABLE QVariantMap triggerLine2(const QVariant& colour) const { return ui(12, 15, colour); }
    // The glow of a lit library dot: two shadows of its colour (alpha, blur, spread each).
    Q_INVOKABLE QVariantList rowDotGlow(const QColor& colour) const;

    // The kinds for QML, by the names of sourceKindName: their label and mark key ("" for none).
    Q_INVOKABLE QString kindLabel(const QString& kind) const;
    Q_INVOKABLE QString kindMark(const QString& kind) const;
    Q_INVOKABLE bool hasMark(const QString& key) const;
    Q_INVOKABLE QString kindOf(const QString& sourceId) const;

    QVariantMap footerItem() const { return ui(13, 16); }
    QVariantMap groupName() const { return ui(13, 16, QVariant(), 600); }
    QVariantMap issueTitleStyle() const { return ui(12, 16, amber(), 500); }
    QVariantMap issueReasonStyle() const { return ui(12, 16, warmLight()); }
    QVariantMap issuePathStyle() const { return mono(warmMuted(), 15); }
    QVariantMap onlyButtonStyle() const { return ui(11, 14); }
    QVariantMap triggerLine1() const { return ui(13, 16, QVariant(), 500); }

    static QColor amber() { return QColor(0xF5, 0xB9, 0x4A); }
    static QColor orange() { return QColor(0xFF, 0x9F, 0x43); }
    static QColor plexGold() { return QColor(0xE5, 0xA0, 0x0D); }
    static QColor warmLight() { return QColor(0xF1, 0xDC, 0xC8); }
    static QColor warmMuted() { return QColor(0xB8, 0x9F, 0x8A); }
    static QColor tileGrey() { return QColor(0x2E, 0x2C, 0x34); }
    static QColor glyphGrey() { return QColor(0xC9, 0xC6, 0xD0); }
};

} // namespace app
