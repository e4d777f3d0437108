#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace app {

// The collapsing hero's measures: everything that follows from the collapse fraction t
// (0 expanded, 1 folded into the 80 px bar) and the expanded height E.
struct CollapsingHeroRules {
    static constexpr double barHeight = 80;
    static constexpr double spill = 180;
    static constexpr double panelLuma = 0.08460235294117646;

    struct Fold {
        double size = 1;    // share of the natural extent
        double opacity = 1;
        bool operator==(const Fold&) const = default;
    };
    struct Stop {
        double position = 0;
        double alpha = 0;
    };

    static double fraction(double expanded, double height);
    // Opacity of the photo: gone at t = 0.8.
    static double photoAt(double t);
    static double seam(double y, double devicePixelRatio);
    static Fold eyebrow(double t);
    static Fold details(double t);
    static Fold actions(double t);
    // The bar actions' width share and opacity.
    static Fold barActions(double t);
    // Opacity of the library tag, or none once it is gone (t ≥ 0.35).
    static std::optional<double> libraryTag(double t);
    static int titleLines(double t);
    static double titleSize(double heroSize, double t);
    static double artEdge(double artSize, double t);
    static double lerp(double a, double b, double t) { return a + (b - a) * t; }

    static double ground(double expanded);
    // The scrim over the hero: 13 stops, and a 14th at 1.0 when `over` (the current height) is given.
    static QList<Stop> heroFade(double expanded, double t, std::optional<double> over);
    // The 182 px run-on strip below the hero.
    static QList<Stop> spillFade(double expanded, double t);

    // The dim over a photo of that brightness (80th-percentile luma).
    static double dimFor(double light);
    // The 80th-percentile Rec. 709 luma of the pixels whose alpha is at least 128; none without one.
    static std::optional<double> lightOf(const QByteArray& rgba);

    // The scroll room a short page needs at its end for the hero to fold completely.
    static double foldRoom(double heroFold, double before, double viewport);
};

// What a hero hands its page's HeroSpill: its photo and its expanded height.
class HeroSpillLink : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double extent READ extent NOTIFY changed)
    Q_PROPERTY(QUrl photo READ photo NOTIFY changed)

public:
    explicit HeroSpillLink(QObject* parent = nullptr) : QObject(parent) {}
    double extent() const { return extent_; }
    QUrl photo() const { return photo_; }
    // Stores both and notifies, unless both equal what is held.
    Q_INVOKABLE void set(const QUrl& photo, double extent);

signals:
    void changed();

private:
    double extent_ = 0;
    QUrl photo_;
};

// The hero's rules as QML sees them, as the singleton `FxHero`.
class FxHero : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FxHero(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE double fraction(double expanded, double height) const;
    Q_INVOKABLE double photoAt(double t) const;
    Q_INVOKABLE double seam(double y, double devicePixelRatio) const;
    // size and opacity of "eyebrow", "details", "actions" or "bar".
    Q_INVOKABLE QVariantMap fold(const QString& part, double t) const;
    // Opacity of the library tag; -1 once it is gone.
    Q_INVOKABLE double libraryTag(double t) const;
    Q_INVOKABLE int titleLines(double t) const;
    Q_INVOKABLE double titleSize(double heroSize, double t) const;
    Q_INVOKABLE double artEdge(double artSize, double t) const;
    Q_INVOKABLE double lerp(double a, double b, double t) const { return CollapsingHeroRules::lerp(a, b, t); }
    // Lists of {position, alpha}; over < 0 means none.
    Q_INVOKABLE QVariantList heroFade(double expanded, double t, double over) const;
    Q_INVOKABLE QVariantList spillFade(double expanded, double t) const;
    Q_INVOKABLE double dimFor(double light) const;
    Q_INVOKABLE double foldRoom(double heroFold, double before, double viewport) const;
    // The brightness of a photo, measured once per address for the process (shared by every
    // photo view): the value when known, else -1; `measure` starts a measurement at 48 px that
    // sends `lightMeasured` when it yields a value.
    Q_INVOKABLE double lightOf(const QUrl& photo) const;
    Q_INVOKABLE void measure(const QUrl& photo);
    // Whether the picture cache holds that photo at that decode width (it then shows without a fade).
    Q_INVOKABLE bool isCached(const QUrl& photo, const QVariant& decodeWidth) const;

signals:
    void lightMeasured(const QUrl& photo);
};

} // namespace app
