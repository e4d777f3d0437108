#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace aulo {
class ExclusiveOutput;
}

namespace app {

class AppSettings;
class CastController;
class EqController;
class PlayerService;
class StoreTree;

// The format facts of a track that the signal path shows.
struct EqSourceFormat {
    std::optional<QString> codec;
    std::optional<qint64> sampleRate;
    std::optional<qint64> bitDepth;
    std::optional<qint64> bitrate;

    // From a track as the screens see it (its "codec", "sampleRate", "bitDepth", "bitrate").
    static EqSourceFormat of(const QVariantMap& track);
};

struct EqSourceFact {
    QString label;
    QString value;
    bool operator==(const EqSourceFact&) const = default;
};

// "Sample rate", "Bit depth" (not for a lossy file) and "Bitrate", each only when known.
QList<EqSourceFact> sourceFacts(const EqSourceFormat& format);

// What the player bar's format tag and its signal-path card show: the way the sound takes from
// the file through the equalizer and exclusive mode to the output, read from the controller,
// the player, the exclusive output, the cast controller and the settings, each of which may be
// missing and then reads as its neutral value. UI thread only.
class EqSignalState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stores READ stores WRITE setStores NOTIFY storesChanged)
    Q_PROPERTY(QVariantMap track READ track WRITE setTrack NOTIFY changed)
    // The width the tag is offered: the exclusive chip needs 96.
    Q_PROPERTY(double offeredWidth READ offeredWidth WRITE setOfferedWidth NOTIFY changed)

    // The tag.
    Q_PROPERTY(bool chipShown READ chipShown NOTIFY changed)
    Q_PROPERTY(bool hiRes READ hiRes NOTIFY changed)
    Q_PROPERTY(QString tagLabel READ tagLabel NOTIFY changed)

    // The steps of the card.
    Q_PROPERTY(QString codecName READ codecName NOTIFY changed)
    Q_PROPERTY(bool unknownSource READ unknownSource NOTIFY changed)
    Q_PROPERTY(QVariantList facts READ facts NOTIFY changed) // [{ label, value }]
    Q_PROPERTY(bool eqOn READ eqOn NOTIFY changed)
    Q_PROPERTY(bool bypassed READ bypassed NOTIFY changed)
    Q_PROPERTY(bool eqActive READ eqActive NOTIFY changed)
    Q_PROPERTY(QString eqTitle READ eqTitle NOTIFY changed)
    Q_PROPERTY(bool onSpeaker READ onSpeaker NOTIFY changed)
    Q_PROPERTY(QObject* castController READ castController NOTIFY storesChanged)
    Q_PROPERTY(QString presetName READ presetName NOTIFY changed)
    Q_PROPERTY(double preampDb READ preampDb NOTIFY changed)
    Q_PROPERTY(bool preampAuto READ preampAuto NOTIFY changed)
    Q_PROPERTY(QString correctionModel READ correctionModel NOTIFY changed) // empty: none heard
    Q_PROPERTY(bool hasExclusive READ hasExclusive NOTIFY changed)
    Q_PROPERTY(bool exclusiveOn READ exclusiveOn NOTIFY changed)
    Q_PROPERTY(QString outputName READ outputName NOTIFY changed)
    Q_PROPERTY(QString outputGlyph READ outputGlyph NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(bool bitPerfectShown READ bitPerfectShown NOTIFY changed)
    Q_PROPERTY(QStringList reasons READ reasons NOTIFY changed)
    Q_PROPERTY(QColor codecColour READ codecColour NOTIFY changed)
    // The rail below the source: lime while the equalizer is heard, else the codec's colour.
    Q_PROPERTY(QColor railColour READ railColour NOTIFY changed)

public:
    explicit EqSignalState(QObject* parent = nullptr);

    QObject* stores() const;
    void setStores(QObject* stores);
    QVariantMap track() const { return track_; }
    void setTrack(const QVariantMap& track);
    double offeredWidth() const { return offeredWidth_; }
    void setOfferedWidth(double width);

    bool chipShown() const;
    bool hiRes() const;
    QString tagLabel() const;

    QString codecName() const;
    bool unknownSource() const;
    QVariantList facts() const;
    bool eqOn() const;
    bool bypassed() const;
    bool eqActive() const;
    QString eqTitle() const;
    bool onSpeaker() const;
    QObject* castController() const;
    QString speakerName() const;
    QString presetName() const;
    double preampDb() const;
    bool preampAuto() const;
    QString correctionModel() const;
    bool hasExclusive() const;
    bool exclusiveOn() const;
    QString outputName() const;
    QString outputGlyph() const;
    bool playing() const;
    double volume() const;
    bool muted() const;
    bool bitPerfectShown() const;
    QStringList reasons() const;
    QColor codecColour() const;
    QColor railColour() const;

    Q_INVOKABLE void toggleEq();
    Q_INVOKABLE void toggleExclusive();

Q_SIGNALS:
    void storesChanged();
    void changed();

private:
    void follow(QObject* source);

    QPointer<StoreTree> stores_;
    QPointer<EqController> eq_;
    QPointer<PlayerService> player_;
    QPointer<aulo::ExclusiveOutput> exclusive_;
    QPointer<CastController> cast_;
    QPointer<AppSettings> settings_;
    QVariantMap track_;
    EqSourceFormat format_;
    double offeredWidth_ = 0;
};

} // namespace app
