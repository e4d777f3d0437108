/*
 * Joins a lead and a reason into one message and keeps the bare reason, so that the failure can be
 * told again under another lead.
 */
#include "app/core/unreadable_answer.h"

namespace app {
namespace {

QString toldSentence(const QString& lead, const QString& reason) {
    QString text = lead + QStringLiteral(": ") + reason;
    if (!text.endsWith(u'.')) text += u'.';
    return text;
}

} // namespace

UnreadableAnswer::UnreadableAnswer(const QString& reason)
    : UnreadableAnswer(QStringLiteral("The answer could not be read"), reason) {}

UnreadableAnswer::UnreadableAnswer(const QString& lead, const QString& reason)
    : ks::Error(toldSentence(lead, reason)), reason_(reason) {}

// Starts from reason_, not from the finished message, so leads do not pile up.
UnreadableAnswer UnreadableAnswer::toldAs(const QString& lead) const { return UnreadableAnswer(lead, reason_); }

} // namespace app
