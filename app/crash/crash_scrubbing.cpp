/*
 * Replaces secrets in the texts of events and breadcrumbs, and recognises the image cache's failed
 * writes to busy files. Plain fields go straight through the text scrubber, while JSON data is
 * walked recursively, where a member's name can also decide that its value is replaced. Both
 * cleaning functions work on their own copy of the argument and return it.
 */
#include "app/crash/crash_scrubbing.h"

#include "app/crash/text_scrubber.h"

namespace app {
namespace {

// Deeper than any data this program attaches; what lies below is replaced, not sent unread.
constexpr int deepestScrubbedLevel = 32;

// Changes the value in place. The outermost container is level 0, so containers down to level 31
// are walked and one at level 32 is replaced; the limit also bounds the recursion.
void scrubTexts(nlohmann::ordered_json& value, int level = 0) {
    if (value.is_string()) {
        value = utf8(scrub(fromUtf8(value.get<std::string>())));
    } else if (value.is_structured()) {
        if (level >= deepestScrubbedLevel) {
            value = "[too deep]";
            return;
        }
        if (value.is_array()) {
            for (auto& inner : value) scrubTexts(inner, level + 1);
            return;
        }
        const TextScrubber& scrubber = TextScrubber::standard();
        for (auto member = value.begin(); member != value.end(); ++member) {
            const QString name = fromUtf8(member.key());
            // A value under a secret name is replaced whole, because the scrubber would otherwise
            // see only the bare text without the name that gives it away. Numbers have a name test
            // of their own.
            const bool secret = (member->is_string() && scrubber.isSecretMember(name)) ||
                                (member->is_number() && scrubber.isSecretNumberMember(name));
            if (secret)
                *member = "[redacted]";
            else
                scrubTexts(*member, level + 1);
        }
    }
}

} // namespace

CrashBreadcrumb scrubBreadcrumb(CrashBreadcrumb breadcrumb) {
    breadcrumb.message = scrub(breadcrumb.message);
    scrubTexts(breadcrumb.data);
    return breadcrumb;
}

CrashEvent scrubEvent(CrashEvent event) {
    event.message = scrub(event.message);
    for (CrashException& exception : event.exceptions) {
        exception.value = scrub(exception.value);
        for (QString& frame : exception.frames) frame = scrub(frame);
    }
    for (CrashBreadcrumb& breadcrumb : event.breadcrumbs) breadcrumb = scrubBreadcrumb(std::move(breadcrumb));
    if (event.request) {
        event.request->url = scrub(event.request->url);
        // Scrubbed behind a "?" so that the first parameter is caught like the others.
        if (!event.request->query.isEmpty()) event.request->query = scrub(QLatin1Char('?') + event.request->query).mid(1);
        event.request->fragment = scrub(event.request->fragment);
    }
    scrubTexts(event.extra);
    scrubTexts(event.contexts);
    return event;
}

bool isImageIndexBusy(const CrashEvent& event) {
    const auto details = event.contexts.find(errorDetailsContext);
    if (details == event.contexts.end() || !details->is_object()) return false;
    const auto library = details->find("library");
    if (library == details->end() || !library->is_string() || library->get<std::string>() != imageCacheFileStore)
        return false;
    const auto context = details->find("context");
    if (context == details->end()) return false;
    // A context that is not text is searched in its JSON form.
    const std::string contextText = context->is_string() ? context->get<std::string>() : context->dump();
    if (contextText.find("when writing the file") == std::string::npos) return false;
    if (event.exceptions.empty()) return false;
    const CrashException& thrown = event.exceptions.front();
    if (thrown.type != QLatin1String(fileSystemExceptionType) || !thrown.osErrorCode) return false;
    // A file in use counts whatever the failure's text says; access denied counts just for a
    // rename. With the codes outside Windows, 16 passes with any text, while 13 passes with
    // "Cannot rename ..." and not with "Cannot open ...".
    return *thrown.osErrorCode == fileInUseCode ||
           (*thrown.osErrorCode == accessDeniedCode && thrown.value.startsWith(QLatin1String("Cannot rename")));
}

} // namespace app
