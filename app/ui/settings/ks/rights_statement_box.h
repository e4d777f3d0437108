#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace app {

// What the rights statement box shows and what a tap on its "I agree" line asks for. It keeps no
// agreement of its own: the owner holds it and gives it back through `agreed`. Without a change
// callback (`changeable` false, as while the owner is busy) taps ask for nothing.
class RightsStatementBoxModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(bool agreed READ agreed WRITE setAgreed NOTIFY changed)
    Q_PROPERTY(bool changeable READ changeable WRITE setChangeable NOTIFY changed)
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString agreeText READ agreeText CONSTANT)
    Q_PROPERTY(QString agreeLabel READ agreeLabel CONSTANT)
    Q_PROPERTY(int boxMaxHeight READ boxMaxHeight CONSTANT)

public:
    static constexpr int maxBoxHeight = 150;

    explicit RightsStatementBoxModel(QObject* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    bool agreed() const { return agreed_; }
    void setAgreed(bool agreed);
    bool changeable() const { return changeable_; }
    void setChangeable(bool changeable);

    QString heading() const;
    QString agreeText() const;
    QString agreeLabel() const; // what assistive technology reads for the check box line
    int boxMaxHeight() const { return maxBoxHeight; }

    // A tap on the check box or on "I agree": asks for the opposite of `agreed` when changeable.
    Q_INVOKABLE void tap();

Q_SIGNALS:
    void changed();
    void agreeAsked(bool agreed);

private:
    QString text_;
    bool agreed_ = false;
    bool changeable_ = false;
};

} // namespace app
