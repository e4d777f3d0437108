#pragma once

#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QSvgRenderer;

namespace app {

// One of the program's own vector pictures (the brand marks), drawn from its SVG file at the
// item's height with its own proportions. Its implicit width follows the picture.
class SvgPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY sourceChanged)

public:
    explicit SvgPicture(QQuickItem* parent = nullptr);
    ~SvgPicture() override;

    QString source() const { return source_; }
    // A resource path (":/assets/…", or "qrc:/assets/…").
    void setSource(const QString& source);
    bool ready() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sourceChanged();

private:
    void fit();

    QString source_;
    std::unique_ptr<QSvgRenderer> renderer_;
};

} // namespace app
