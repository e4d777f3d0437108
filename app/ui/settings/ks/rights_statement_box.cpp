#include "app/ui/settings/ks/rights_statement_box.h"

namespace app {

RightsStatementBoxModel::RightsStatementBoxModel(QObject* parent) : QObject(parent) {}

void RightsStatementBoxModel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    Q_EMIT changed();
}

void RightsStatementBoxModel::setAgreed(bool agreed) {
    if (agreed == agreed_)
        return;
    agreed_ = agreed;
    Q_EMIT changed();
}

void RightsStatementBoxModel::setChangeable(bool changeable) {
    if (changeable == changeable_)
        return;
    changeable_ = changeable;
    Q_EMIT changed();
}

QString RightsStatementBoxModel::heading() const { return QStringLiteral("Rights statement"); }

QString RightsStatementBoxModel::agreeText() const { return QStringLiteral("I agree"); }

QString RightsStatementBoxModel::agreeLabel() const { return QStringLiteral("I agree to the rights statement"); }

void RightsStatementBoxModel::tap() {
    if (changeable_)
        Q_EMIT agreeAsked(!agreed_);
}

} // namespace app
