/*
 * Picks the lyrics stream to use from a server's list and turns the text fetched for it into
 * ks::Lyrics. plexLyrics looks at how the text starts and sends it to the XML reader, the JSON
 * reader or the general lyrics parser. Both readers fill the same Found, which lyricsOf then
 * cleans up, judges as synced or plain, and credits. Nothing is remembered between calls except
 * the compiled patterns.
 */
#include "app/backends/plex/plex_lyrics.h"

#include "ks_core/base/bounded_json.h"
#include "ks_core/lyrics/lrc.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace app {
namespace {

using plex::Json;

const QString localAgent = QStringLiteral("com.plexapp.agents.localmedia");

// Lyrics as the server's XML or JSON form gives them, before clean-up.
struct Found {
    QString provider;
    // Unset when the server gives no readable flag; lyricsOf treats that like true.
    std::optional<bool> timed;
    QString by;
    QString author;
    QList<ks::LyricLine> lines;
};

// The markup is read by these patterns, not by an XML parser: the server's documents are small
// and not always well formed.
const QRegularExpression& pagePattern() {
    // Matches only at the very start of the text, so plexLyrics must skip leading white space
    // first.
    static const QRegularExpression pattern(QStringLiteral(R"(^<(?:!doctype\s+html|html)\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& tagPattern() {
    // readXml relies on the groups: 1 is the slash of a closing tag, 2 the name, 3 all the
    // attributes, 4 the slash of a self-closing tag. Quoted values may contain a closing bracket;
    // a tag with an unquoted value does not match and is passed over.
    static const QRegularExpression pattern(
        QStringLiteral(R"re(<(/?)([\w.:-]+)((?:\s+[\w.:-]+\s*=\s*(?:"[^"]*"|'[^']*'))*)\s*(/?)>)re"));
    return pattern;
}

const QRegularExpression& attributePattern() {
    static const QRegularExpression pattern(QStringLiteral(R"re(([\w.:-]+)\s*=\s*(?:"([^"]*)"|'([^']*)'))re"));
    return pattern;
}

const QRegularExpression& entityPattern() {
    // Group 1 is a hexadecimal code, 2 a decimal one, 3 a name. Other named entities don't match
    // and stay in the text as written.
    static const QRegularExpression pattern(QStringLiteral(R"(&(?:#x([0-9a-fA-F]+)|#(\d+)|(amp|lt|gt|quot|apos));)"));
    return pattern;
}

QString plexText(const Json* value) {
    return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString();
}

const Json* memberOf(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Either member may name the format, and lrc is tried first: codec "txt" with format "lrc" gives
// lrc.
std::optional<QString> formatOf(const Json& stream) {
    const QString codec = plexText(memberOf(stream, "codec"));
    const QString format = plexText(memberOf(stream, "format"));
    for (const QString& kind : {QStringLiteral("lrc"), QStringLiteral("txt")})
        if (codec == kind || format == kind) return kind;
    return std::nullopt;
}

// The provider named in the lyrics document wins; the stream's own is used only when that one is
// empty. An unknown provider gives no origin.
std::optional<QString> originOf(const Json& stream, QString provider) {
    if (provider.isEmpty()) provider = plexText(memberOf(stream, "provider"));
    if (provider == QLatin1String("com.plexapp.agents.lyricfind")) return QStringLiteral("LyricFind");
    if (provider == localAgent) {
        const std::optional<QString> format = formatOf(stream);
        if (format == QLatin1String("lrc")) return QStringLiteral("a .lrc file");
        if (format == QLatin1String("txt")) return QStringLiteral("a text file");
    }
    return std::nullopt;
}

// The value written as text: true for "1" or "true", false for "0" or "false", else nothing.
std::optional<bool> flagOf(const Json* value) {
    if (!value) return std::nullopt;
    // A string is taken as it is because dump() would put quotes round it; a number or boolean is
    // dumped, so 1 and true both work, while 1.0 does not.
    QString text = value->is_string() ? QString::fromStdString(value->get<std::string>())
                                      : QString::fromStdString(value->dump());
    text = text.toLower();
    if (text == QLatin1String("1") || text == QLatin1String("true")) return true;
    if (text == QLatin1String("0") || text == QLatin1String("false")) return false;
    return std::nullopt;
}

// Goes through the JSON form so that XML attributes and JSON members follow one rule.
std::optional<bool> flagOf(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const Json value = text->toStdString();
    return flagOf(&value);
}

std::optional<qint64> millisecondsOf(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return qint64(std::llround(*value));
}

std::optional<double> numberIn(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// A negative time becomes zero, so -200 starts at 0; a missing time stays missing.
std::optional<ks::Duration> timeOf(std::optional<qint64> ms) {
    if (!ms) return std::nullopt;
    return std::chrono::milliseconds(std::max<qint64>(*ms, 0));
}

QString unescaped(const QRegularExpressionMatch& entity) {
    if (entity.hasCaptured(3)) {
        const QString name = entity.captured(3);
        if (name == QLatin1String("amp")) return QStringLiteral("&");
        if (name == QLatin1String("lt")) return QStringLiteral("<");
        if (name == QLatin1String("gt")) return QStringLiteral(">");
        if (name == QLatin1String("quot")) return QStringLiteral("\"");
        return QStringLiteral("'");
    }
    bool ok = false;
    const qulonglong code = entity.hasCaptured(1) ? entity.captured(1).toULongLong(&ok, 16)
                                                  : entity.captured(2).toULongLong(&ok, 10);
    // A number too large to read, zero, a surrogate or a code beyond Unicode's range leaves the
    // entity as written. Hexadecimal 41 is 65 and gives "A".
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return entity.captured(0);
    const char32_t character = char32_t(code);
    return QString::fromUcs4(&character, 1);
}

// Works in one pass and does not read its own output again: an escaped ampersand followed by "lt;"
// ends as the text "&lt;", not as a bracket.
QString withEntities(const QString& text) {
    if (!text.contains(QLatin1Char('&'))) return text;
    QString result;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = entityPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch entity = it.next();
        result += QStringView(text).mid(last, entity.capturedStart() - last);
        result += unescaped(entity);
        last = entity.capturedEnd();
    }
    result += QStringView(text).mid(last);
    return result;
}

// The attributes of a tag; the later of two equal names wins.
QHash<QString, QString> attributesOf(const QString& text) {
    QHash<QString, QString> attributes;
    QRegularExpressionMatchIterator it = attributePattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch attribute = it.next();
        const QString value = attribute.hasCaptured(2) ? attribute.captured(2) : attribute.captured(3);
        // Entities are decoded after the value has been cut out, so an escaped quote can't end it
        // early.
        attributes.insert(attribute.captured(1), withEntities(value));
    }
    return attributes;
}

// The tags of the text, in order, passing over comments and CDATA sections while they close.
class TagScanner {
public:
    explicit TagScanner(const QString& text) : text_(text), pos_(text.indexOf(QLatin1Char('<'))) {}

    std::optional<QRegularExpressionMatch> next() {
        while (pos_ >= 0) {
            // If a comment never closes, no later one can close either, as the search would start
            // further on. The flag then turns the check off, which saves searching to the end
            // again for each opening, and the opening is passed over like any stray bracket. CDATA
            // works the same way.
            if (comments_ && QStringView(text_).mid(pos_).startsWith(QLatin1String("<!--"))) {
                const qsizetype end = text_.indexOf(QLatin1String("-->"), pos_ + 4);
                if (end >= 0) {
                    moveTo(end + 3);
                    continue;
                }
                comments_ = false;
            } else if (cdata_ && QStringView(text_).mid(pos_).startsWith(QLatin1String("<![CDATA["))) {
                const qsizetype end = text_.indexOf(QLatin1String("]]>"), pos_ + 9);
                if (end >= 0) {
                    moveTo(end + 3);
                    continue;
                }
                cdata_ = false;
            }
            // Anchored to this bracket; a free search could run ahead and find a tag inside a
            // comment that the loop has yet to skip.
            const QRegularExpressionMatch tag = tagPattern().match(
                text_, pos_, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (tag.hasMatch()) {
                moveTo(tag.capturedEnd());
                return tag;
            }
            moveTo(pos_ + 1);
        }
        return std::nullopt;
    }

private:
    void moveTo(qsizetype from) { pos_ = from >= text_.size() ? -1 : text_.indexOf(QLatin1Char('<'), from); }

    // Only a reference, so the text must outlive the scanner.
    const QString& text_;
    qsizetype pos_;
    bool comments_ = true;
    bool cdata_ = true;
};

// Holds at most one open line. A Line with startOffset 1200 and the Spans "Hel" and "lo" becomes
// "Hello" at 1200 ms. Words come only from the Spans' text attributes; characters between tags are
// ignored.
Found readXml(const QString& text) {
    Found found;
    struct OpenLine {
        QString text;
        std::optional<qint64> start;
    };
    std::optional<OpenLine> open;
    const auto close = [&found, &open] {
        if (!open) return;
        found.lines.append(ks::LyricLine{open->text, timeOf(open->start)});
        open.reset();
    };
    TagScanner tags(text);
    while (const std::optional<QRegularExpressionMatch> tag = tags.next()) {
        const QString name = tag->captured(2);
        if (!tag->captured(1).isEmpty()) {
            if (name == QLatin1String("Line")) close();
            else if (name == QLatin1String("Lyrics")) break;
            continue;
        }
        const QHash<QString, QString> attributes = attributesOf(tag->captured(3));
        if (name == QLatin1String("Lyrics")) {
            found.provider = attributes.value(QStringLiteral("provider"));
            found.timed = flagOf(attributes.contains(QStringLiteral("timed"))
                                     ? std::optional<QString>(attributes.value(QStringLiteral("timed")))
                                     : std::nullopt);
            found.by = attributes.value(QStringLiteral("by"));
            found.author = attributes.value(QStringLiteral("author"));
        } else if (name == QLatin1String("Line")) {
            // Ends a line whose closing tag is missing, so its words don't run into the next one.
            close();
            std::optional<double> start;
            if (attributes.contains(QStringLiteral("startOffset")))
                start = numberIn(attributes.value(QStringLiteral("startOffset")));
            open = OpenLine{QString(), millisecondsOf(start)};
            // A self-closing Line has no Spans and becomes an empty line, which keeps the gap
            // between verses.
            if (tag->captured(4) == QLatin1String("/")) close();
        } else if (name == QLatin1String("Span") && open) {
            const QString spanText = attributes.value(QStringLiteral("text"));
            if (!spanText.isEmpty()) open->text += spanText;
        }
    }
    // Keeps the last line when the text stops, or Lyrics closes, before the line does.
    close();
    return found;
}

// Lets a member be a single object or a list of them, and skips list items that are not objects.
// The pointers lead into value and last only as long as it does.
QList<const Json*> elementsOf(const Json* value) {
    QList<const Json*> elements;
    if (!value) return elements;
    if (value->is_object()) elements.append(value);
    else if (value->is_array())
        for (const Json& element : *value)
            if (element.is_object()) elements.append(&element);
    return elements;
}

// Nothing means that the text is not readable JSON, and plexLyrics then tries it as ordinary
// lyrics. Readable JSON of another shape gives an empty Found instead, which ends as no lyrics.
std::optional<Found> readJson(const QString& text) {
    Json decoded;
    try {
        decoded = ks::BoundedJson::parse<Json>(text.toStdString());
    } catch (const ks::UnreadableJson&) {
        return std::nullopt;
    }
    Found found;
    const QList<const Json*> roots = elementsOf(&decoded);
    if (roots.isEmpty()) return found;
    const QList<const Json*> containers = elementsOf(memberOf(*roots.first(), "MediaContainer"));
    if (containers.isEmpty()) return found;
    const QList<const Json*> lyrics = elementsOf(memberOf(*containers.first(), "Lyrics"));
    if (lyrics.isEmpty()) return found;
    const Json& element = *lyrics.first();
    found.provider = plexText(memberOf(element, "provider"));
    found.by = plexText(memberOf(element, "by"));
    found.author = plexText(memberOf(element, "author"));
    found.timed = flagOf(memberOf(element, "timed"));
    for (const Json* line : elementsOf(memberOf(element, "Line"))) {
        QString lineText;
        for (const Json* span : elementsOf(memberOf(*line, "Span"))) lineText += plexText(memberOf(*span, "text"));
        std::optional<double> start;
        // The offset may be a number or a text holding one; anything else leaves the line untimed.
        if (const Json* offset = memberOf(*line, "startOffset")) {
            if (offset->is_number()) start = offset->get<double>();
            else if (offset->is_string()) start = numberIn(QString::fromStdString(offset->get<std::string>()));
        }
        found.lines.append(ks::LyricLine{lineText, timeOf(millisecondsOf(start))});
    }
    return found;
}

bool blank(const ks::LyricLine& line) { return line.text.trimmed().isEmpty(); }

QList<ks::LyricLine> withoutEmptyEnd(QList<ks::LyricLine> lines) {
    while (!lines.isEmpty() && blank(lines.last())) lines.removeLast();
    return lines;
}

// Credit lines that a server appends to plain lyrics after a blank line.
QList<ks::LyricLine> withoutNotices(QList<ks::LyricLine> lines, const QSet<QString>& notices) {
    qsizetype first = lines.size();
    while (first > 0 && notices.contains(lines[first - 1].text.trimmed())) --first;
    if (first == lines.size()) return lines;
    // Removes the run of notices only after a blank line or when nothing else is left; right after
    // a sung line it might be part of the song. With the notice "Some Band", the lines "la la",
    // "", "Some Band" are cut to the first two, and the caller drops the blank one.
    if (first == 0 || blank(lines[first - 1])) lines.resize(first);
    return lines;
}

// Untimed lines are dropped, so the comparison can read each start. Lines that share a time keep
// the server's order.
QList<ks::LyricLine> inOrder(const QList<ks::LyricLine>& lines) {
    QList<ks::LyricLine> timed;
    for (const ks::LyricLine& line : lines)
        if (line.start) timed.append(ks::LyricLine{line.text.trimmed(), line.start});
    std::stable_sort(timed.begin(), timed.end(),
                     [](const ks::LyricLine& a, const ks::LyricLine& b) { return *a.start < *b.start; });
    return timed;
}

std::optional<ks::Lyrics> lyricsOf(const Found& found, const Json& stream) {
    QSet<ks::Duration::rep> starts;
    qsizetype withStart = 0;
    for (const ks::LyricLine& line : found.lines) {
        if (!line.start) continue;
        ++withStart;
        starts.insert(line.start->count());
    }
    // Three lines that all start at 0 have one distinct time and count as plain. A single timed
    // line counts as synced unless the server says outright that the lyrics are not timed.
    const bool synced = starts.size() > 1 || (withStart == 1 && found.timed != false);

    QList<ks::LyricLine> lines;
    if (synced) {
        lines = inOrder(found.lines);
    } else {
        for (const ks::LyricLine& line : found.lines) lines.append(ks::LyricLine{line.text, std::nullopt});
    }
    const QString by = found.by.trimmed();
    const QString author = found.author.trimmed();
    lines = withoutEmptyEnd(std::move(lines));
    // Blank lines at the end are already gone, since they would hide the notices behind them.
    // Removing notices can leave another blank line last, hence the second trim. Synced lyrics
    // keep their notices and any blank lines at the start.
    if (!synced) {
        QSet<QString> notices;
        if (!by.isEmpty()) notices.insert(by);
        if (!author.isEmpty()) notices.insert(author);
        lines = withoutEmptyEnd(withoutNotices(std::move(lines), notices));
        while (!lines.isEmpty() && blank(lines.first())) lines.removeFirst();
    }
    if (lines.isEmpty()) return std::nullopt;

    ks::Lyrics lyrics;
    lyrics.lines = std::move(lines);
    lyrics.synced = synced;
    lyrics.source = ks::LyricsSource::server;
    lyrics.origin = originOf(stream, found.provider);
    // Names cut from the end of plain lyrics are not lost; they appear here as credits.
    if (!by.isEmpty()) lyrics.creditLines.append(by);
    if (!author.isEmpty()) lyrics.creditLines.append(QStringLiteral("Written by ") + author);
    return lyrics;
}

// Lower is better, and the format outweighs the provider: 0 is lrc from the local agent, 1 lrc
// from elsewhere, 2 another format from the local agent, 3 the rest.
int rankOf(const Json& stream) {
    return (formatOf(stream) != QLatin1String("lrc") ? 2 : 0) +
           (plexText(memberOf(stream, "provider")) != localAgent ? 1 : 0);
}

} // namespace

std::optional<plex::Json> plexLyricsStream(const plex::Json& streams) {
    if (!streams.is_array()) return std::nullopt;
    const Json* choice = nullptr;
    for (const Json& stream : streams) {
        const Json* type = memberOf(stream, "streamType");
        const Json* key = memberOf(stream, "key");
        if (!type || !type->is_number() || type->get<double>() != 4 || !key || !key->is_string()) continue;
        // Strictly lower, so the first of equally ranked streams stays chosen.
        if (!choice || rankOf(stream) < rankOf(*choice)) choice = &stream;
    }
    if (!choice) return std::nullopt;
    return *choice;
}

std::optional<ks::Lyrics> plexLyrics(const QString& text, const plex::Json& stream) {
    // The trimmed copy only serves to recognise the form; the parsers receive the text as it came.
    qsizetype from = 0;
    while (from < text.size() && text[from].isSpace()) ++from;
    const QString trimmed = text.mid(from);
    // A web page in place of lyrics would otherwise fall through to the general parser.
    if (pagePattern().match(trimmed).hasMatch()) return std::nullopt;

    std::optional<Found> found;
    if (trimmed.startsWith(QLatin1String("<?xml")) || trimmed.startsWith(QLatin1String("<MediaContainer")))
        found = readXml(text);
    else if (trimmed.startsWith(QLatin1Char('{')))
        found = readJson(text);
    // XML always ends here, even when no line was found. Text that starts with a brace but isn't
    // JSON, such as "{Chorus}", goes on to the general parser.
    if (found) return lyricsOf(*found, stream);

    std::optional<ks::Lyrics> parsed = ks::parseLyrics(text, ks::LyricsSource::server);
    if (!parsed) return std::nullopt;
    ks::Lyrics lyrics;
    lyrics.lines = std::move(parsed->lines);
    lyrics.synced = parsed->synced;
    lyrics.source = ks::LyricsSource::server;
    // The parser's result names no provider to pass on, so the origin rests on the stream alone.
    lyrics.origin = originOf(stream, QString());
    return lyrics;
}

} // namespace app
