/*
 * Builds the sentences shown around a password-reset code and copies the code through a
 * KsCopyFlag, whose changes are passed on as changed. The names, the code and the expiry text come
 * in as properties.
 */
#include "app/ui/settings/ks/ks_reset_code_model.h"

#include "app/ui/settings/ks/ks_copy_flag.h"

namespace app {

KsResetCodeModel::KsResetCodeModel(QObject* parent)
    : QObject(parent), copied_(std::make_unique<KsCopyFlag>(copiedMs, [this] { Q_EMIT changed(); })) {}

KsResetCodeModel::~KsResetCodeModel() = default;

void KsResetCodeModel::setClock(ks::Clock& clock) { copied_->setClock(clock); }

QString KsResetCodeModel::intro() const {
    // Both names go into a single arg call, so a user name that itself contains "%2" is not filled
    // in a second time.
    return QStringLiteral("%1 types it in Kestrand where a code goes: Forgot your password when signing in to %2, "
                          "or Add a server → KS Server. Then they pick a new password.")
        .arg(userName_, serverName_);
}

QString KsResetCodeModel::outro() const {
    return QStringLiteral("It works once, until %1. Their password stays as it is until then; a new code for %2 "
                          "replaces this one.")
        .arg(until_, userName_);
}

bool KsResetCodeModel::copied() const { return copied_->up(); }

void KsResetCodeModel::copy() {
    if (!closed_) copied_->copy(code_);
}

void KsResetCodeModel::closed() {
    // Set before the code is cleared, and never unset, so a later copy cannot put an empty text in
    // place of the code.
    closed_ = true;
    copied_->stop();
    code_.clear();
    Q_EMIT changed();
}

} // namespace app
