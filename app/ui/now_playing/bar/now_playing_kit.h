#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace app {

// The now-playing views' rules as QML sees them, as the singleton `NowPlayingKit`: the seek
// gradient, the motion of a track roll's pieces, and the levelling meter's scale.
class NowPlayingKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit NowPlayingKit(QObject* parent = nullptr) : QObject(parent) {}
    static NowPlayingKit* create(QQmlEngine*, QJSEngine*) { return new NowPlayingKit; }

    Q_INVOKABLE QVariantList seekGradient() const;
    Q_INVOKABLE QColor seekColourAt(double fraction) const;

    // A roll piece's vertical offset (px) and opacity for its in value c and out value a.
    Q_INVOKABLE double rollOffset(int entryDirection, int exitDirection, double c, double a) const;
    Q_INVOKABLE double rollOpacity(double c, double a) const;
};

} // namespace app
