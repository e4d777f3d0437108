/*
 * Passes the equalizer's calls on to the static functions of AuloMevik; only sendCommand adapts
 * its arguments, turning the target into an mpv label and putting it before key and value.
 */
#include "app/eq/mevik_eq_sink.h"

#include "app/eq/eq_chain.h"
#include "aulo_mevik/aulo_mevik.h"

namespace app {

QCoro::Task<void> MevikEqSink::setFilterString(QString af) { co_await aulo::AuloMevik::setAudioFilters(std::move(af)); }

QCoro::Task<bool> MevikEqSink::sendCommand(QString key, QString value, QString target) {
    co_return co_await aulo::AuloMevik::audioFilterCommand(eqMpvLabel(target), std::move(key), std::move(value));
}

void MevikEqSink::keepFilterString(QString af) { aulo::AuloMevik::keepAudioFilters(std::move(af)); }

bool MevikEqSink::anyPlaying() const { return aulo::AuloMevik::anyPlaying(); }

} // namespace app
