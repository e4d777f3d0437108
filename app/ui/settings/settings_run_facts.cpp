#include "app/ui/settings/settings_run_facts.h"

namespace app {
namespace {

SettingsRunFacts::Reader& runFactsReader() {
    static SettingsRunFacts::Reader reader;
    return reader;
}

} // namespace

void SettingsRunFacts::setReader(Reader reader) { runFactsReader() = std::move(reader); }

SettingsRunFacts SettingsRunFacts::read(const SettingsContext& context) {
    const Reader& reader = runFactsReader();
    return reader ? reader(context) : SettingsRunFacts{};
}

} // namespace app
