#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace app {

// The artwork backdrop's palette: waits for the palette of `uri` (empty until it is there, and
// for an artwork without one) and gives the gradient shader its uniforms. UI thread only.
class ArtBackdropState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl uri READ uri WRITE setUri NOTIFY uriChanged)
    Q_PROPERTY(bool hasPalette READ hasPalette NOTIFY paletteChanged)
    Q_PROPERTY(QVariantList palette READ paletteList NOTIFY paletteChanged)

public:
    explicit ArtBackdropState(QObject* parent = nullptr);

    QUrl uri() const { return uri_; }
    void setUri(const QUrl& uri);
    bool hasPalette() const { return !palette_.isEmpty(); }
    QVariantList paletteList() const;
    const QList<QColor>& palette() const { return palette_; }

    Q_INVOKABLE QVariantList uniforms(double width, double height, double time, double strength) const;

signals:
    void uriChanged();
    void paletteChanged();

private:
    QUrl uri_;
    QString asked_;
    QList<QColor> palette_;
};

// The backdrops' rules as QML sees them, as the singleton `FxBackdrops`.
class FxBackdrops : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The shader programs ("grainient", "prism", "galaxy") loaded so far in this process: each is
    // loaded once, and a later effect of the same program counts as loaded at once (an effect
    // made from a program the engine already holds does not always report its own compile).
    Q_PROPERTY(QStringList loadedPrograms READ loadedPrograms NOTIFY loadedProgramsChanged)

public:
    explicit FxBackdrops(QObject* parent = nullptr) : QObject(parent) {}

    QStringList loadedPrograms() const;
    Q_INVOKABLE void programLoaded(const QString& name);

    Q_INVOKABLE QVariantList prismUniforms(double width, double height, double time, double age) const;
    // The prism's frame step: the seconds since the last tick, clamped to 0.001..0.05.
    Q_INVOKABLE double prismStep(double elapsed) const;
    // 1 − ease-out(covering): how much of a backdrop shows while another page covers its page.
    Q_INVOKABLE double uncovered(double covering) const;
    // The uniforms of a fresh sky with its intro done, for the galaxy's warm-up frame.
    Q_INVOKABLE QVariantList warmSkyUniforms(double width, double height) const;
    // The uniforms of the artwork backdrop's warm-up frame.
    Q_INVOKABLE QVariantList warmArtUniforms(double width, double height) const;

signals:
    void loadedProgramsChanged();
};

} // namespace app
