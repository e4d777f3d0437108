#include "app/crash/text_scrubber.h"

#include "app/core/lyrics/lrclib.h"

#include <QDir>
#include <QStringList>

namespace app {
namespace {

using Options = QRegularExpression::PatternOptions;
constexpr auto anyCase = QRegularExpression::CaseInsensitiveOption;

// File extensions that look like the last label of a host name in "song.flac" or "Main.qml".
const QStringList fileExtensions = {
    QStringLiteral("flac"), QStringLiteral("mp3"),  QStringLiteral("m4a"),  QStringLiteral("m4b"),
    QStringLiteral("mp4"),  QStringLiteral("aac"),  QStringLiteral("ogg"),  QStringLiteral("oga"),
    QStringLiteral("opus"), QStringLiteral("wav"),  QStringLiteral("aiff"), QStringLiteral("aif"),
    QStringLiteral("ape"),  QStringLiteral("wma"),  QStringLiteral("wv"),   QStringLiteral("dsf"),
    QStringLiteral("dff"),  QStringLiteral("mka"),  QStringLiteral("webm"), QStringLiteral("mkv"),
    QStringLiteral("m3u"),  QStringLiteral("m3u8"), QStringLiteral("pls"),  QStringLiteral("cue"),
    QStringLiteral("lrc"),  QStringLiteral("srt"),  QStringLiteral("nfo"),  QStringLiteral("jpg"),
    QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("gif"),  QStringLiteral("webp"),
    QStringLiteral("bmp"),  QStringLiteral("svg"),  QStringLiteral("ico"),  QStringLiteral("ttf"),
    QStringLiteral("otf"),  QStringLiteral("frag"), QStringLiteral("vert"), QStringLiteral("qml"),
    QStringLiteral("js"),   QStringLiteral("cpp"),  QStringLiteral("hpp"),  QStringLiteral("so"),
    QStringLiteral("dll"),  QStringLiteral("exe"),  QStringLiteral("json"), QStringLiteral("db"),
    QStringLiteral("sqlite"), QStringLiteral("tmp"), QStringLiteral("txt"), QStringLiteral("log"),
    QStringLiteral("xml"),  QStringLiteral("ini"),  QStringLiteral("conf"), QStringLiteral("cfg"),
    QStringLiteral("zip"),  QStringLiteral("gz"),   QStringLiteral("tar"),  QStringLiteral("pdf"),
    QStringLiteral("html"), QStringLiteral("htm"),  QStringLiteral("css"),  QStringLiteral("md"),
    QStringLiteral("view"), // the Subsonic API's "ping.view" and the like
};

QString ipv6Pattern() {
    const QString h = QStringLiteral("[0-9A-Fa-f]{1,4}");
    const QString ipv4 = QStringLiteral("\\d{1,3}(?:\\.\\d{1,3}){3}");
    const QString groups = QStringLiteral("%1(?::%1){0,6}").arg(h);
    // Full form; a shortened form with "::" (hex on at least one side); an IPv4 tail after "::".
    const QString address = QStringLiteral("(?:(?:%1:){7}%1|(?:%2)?::(?:(?:%1:){0,5}%3|%2)|%2::)")
                                .arg(h, groups, ipv4);
    const QString zone = QStringLiteral("(?:%[\\w.]+)?");
    return QStringLiteral("(?:\\[%1%2\\](?::\\d+)?|(?<![\\w:.])%1%2(?![\\w:]))").arg(address, zone);
}

} // namespace

TextScrubber::TextScrubber(const QString& lyricsHost, const QString& homeFolder) {
    auto add = [this](const QString& pattern, const QString& replacement, Options options = {}) {
        rules_.push_back({QRegularExpression(pattern, options | QRegularExpression::UseUnicodePropertiesOption),
                          replacement});
    };
    const QString restOfLine = QStringLiteral("[^\"'\\r\\n]");

    // Tokens and passwords. A secret travels under a name in a few forms: a JSON member, a header
    // line, or name=value in a query, a fragment, a header's list or free text, the "=" and the
    // separators possibly percent-encoded. The patterns are joined with "+", not arg(), since arg()
    // would read "%3D" as a marker.
    const QString secretName = QStringLiteral(
        "[\\w-]*(?:token|password|passwd|secret|api[_-]?key|api[_-]?sig|authorization)|pw|pwd|sk|(?:set-)?cookie");
    const QString headerName = QStringLiteral(
        "(?:Proxy-)?Authorization|(?:Set-)?Cookie|X-[\\w-]*(?:Token|Authorization|Key|Secret|Password|Session)");
    // A name begins the text, follows what is not part of a name, or follows a percent-encoded
    // separator ("%26api_key%3D…" in an address carried inside another).
    const QString nameStart = QStringLiteral("(?:(?<![\\w-])|(?<=%26|%3F|%23|%3B|%20|%2C))");
    const QString nameAndEquals = nameStart + QStringLiteral("(") + secretName + QStringLiteral(")(=|%3D)");
    const QString unquotedValue = QStringLiteral("(?:(?!%26)[^&\\s\"])+");
    // Members whose text is a secret only in JSON: a sign-in PIN's "code", a session "key" (as
    // Last.fm sends it); their numbers are not secrets ("code": 404).
    const QString textMemberName = secretName + QStringLiteral("|code|key|[\\w-]*session[_-]?key");
    secretMember_ = QRegularExpression(
        QRegularExpression::anchoredPattern(QStringLiteral("(?:") + textMemberName + QStringLiteral(")")), anyCase);
    secretNumberMember_ = QRegularExpression(
        QRegularExpression::anchoredPattern(QStringLiteral("(?:") + secretName + QStringLiteral(")")), anyCase);

    add(QStringLiteral("X-Plex-Token=[^&\\s\"]+"), QStringLiteral("X-Plex-Token=[redacted]"), anyCase);
    // The user and password of an address in any scheme: up to the last "@" before the path, or,
    // after "user:", a password that may hold "/", "?" and "#" up to the last "@" before a host
    // (a port followed by a path is not a password).
    add(QStringLiteral(R"re(\b([a-z][a-z0-9+.\-]*://)[^/\s"'?#@:\[\]]*:(?!\d{1,5}(?:[/?#]|$))[^\s"']*@(?=[\w.\-]+(?:[:/?#\s"']|$)))re"),
        QStringLiteral("\\1[redacted]@"), anyCase);
    add(QStringLiteral("\\b([a-z][a-z0-9+.\\-]*://)[^/\\s\"'?#]+@"), QStringLiteral("\\1[redacted]@"), anyCase);
    // JSON members, also as they stand inside a JSON text that is itself a JSON string (each
    // quote then after a backslash): a secret text, or a secret number (which becomes a text).
    add(QStringLiteral("(\"(?:") + textMemberName + QStringLiteral(")\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\""),
        QStringLiteral("\\1\"[redacted]\""), anyCase);
    add(QStringLiteral(R"re((\\"(?:)re") + textMemberName + QStringLiteral(R"re()\\"\s*:\s*)\\"(?:\\\\\\"|\\\\\\\\|\\\\[^"\\]|\\[^"\\]|[^"\\])*\\")re"),
        QStringLiteral(R"re(\1\"[redacted]\")re"), anyCase);
    add(QStringLiteral("(\"(?:") + secretName + QStringLiteral(R"re()"\s*:\s*)-?\d[\d.eE+\-]*)re"),
        QStringLiteral("\\1\"[redacted]\""), anyCase);
    add(QStringLiteral(R"re((\\"(?:)re") + secretName + QStringLiteral(R"re()\\"\s*:\s*)-?\d[\d.eE+\-]*)re"),
        QStringLiteral(R"re(\1\"[redacted]\")re"), anyCase);
    // A header to the end of its line; "Cookie::" is a scope of code, not a header.
    add(QStringLiteral("\\b(") + headerName + QStringLiteral(")(\\s*:(?!:)\\s*)") + restOfLine + QLatin1Char('+'),
        QStringLiteral("\\1\\2[redacted]"), anyCase);
    add(QStringLiteral("Token=\"[^\"]*\""), QStringLiteral("Token=\"[redacted]\""), anyCase);
    add(nameAndEquals + QStringLiteral("\"[^\"]*\""), QStringLiteral("\\1\\2\"[redacted]\""), anyCase);
    add(nameAndEquals + QStringLiteral("'[^']*'"), QStringLiteral("\\1\\2'[redacted]'"), anyCase);
    add(nameAndEquals + QStringLiteral("(?!')") + unquotedValue, QStringLiteral("\\1\\2[redacted]"), anyCase);
    // "password: x" and "password = x" in free text; "Cookie::" is a scope of code.
    add(QStringLiteral(R"re((?<![\w-])()re") + secretName + QStringLiteral(R"re()([ \t]*(?:=|:(?!:))[ \t]*)(?!["']?\[redacted\])(?:"[^"\r\n]*"|'[^'\r\n]*'|[^\s"',;&()<>\[\]{}]+))re"),
        QStringLiteral("\\1\\2[redacted]"), anyCase);
    // Names too short or too common to take out anywhere else: only as a parameter of a query or a
    // fragment (the Subsonic credentials, a sign-in PIN's code).
    add(QStringLiteral("([?&#;]|%3F|%26|%23)(t|s|p|u|code)(=|%3D)") + unquotedValue,
        QStringLiteral("\\1\\2\\3[redacted]"), anyCase);
    add(QStringLiteral("\\b(Bearer)\\s+[^\\s\"',;]+"), QStringLiteral("\\1 [redacted]"), anyCase);
    // The credentials of a Basic authorization wherever they stand (a header printed as a pair);
    // "Basic" before a plain word is prose.
    add(QStringLiteral(R"re(\b(Basic)\s+(?=[A-Za-z0-9+/]*[0-9+/=])[A-Za-z0-9+/]{6,}={0,2})re"), QStringLiteral("\\1 [redacted]"), anyCase);
    // "Token" then a word of eight or more characters with a digit in it: a credential, not prose.
    add(QStringLiteral("\\b(Token)\\s+(?=[^\\s\"',;]*\\d)[^\\s\"',;]{8,}"), QStringLiteral("\\1 [redacted]"), anyCase);

    // Paths.
    add(QStringLiteral("\\\\\\\\%1+").arg(restOfLine), QStringLiteral("[path]"));
    add(QStringLiteral("\\b[A-Za-z]:\\\\%1+").arg(restOfLine), QStringLiteral("[path]"));
    const QString home = QDir::cleanPath(homeFolder);
    if (!homeFolder.isEmpty() && home != QStringLiteral("/") && home != QStringLiteral("."))
        add(QRegularExpression::escape(home) + QStringLiteral("(?![\\w.\\-])%1*").arg(restOfLine), QStringLiteral("[path]"));
    add(QStringLiteral("/run/(?:media|user)/%1*").arg(restOfLine), QStringLiteral("[path]"));
    add(QStringLiteral("/(?:home|Users|Volumes|mnt|media)/%1*").arg(restOfLine), QStringLiteral("[path]"));

    // Song names in lyrics look-ups, then every remaining address and host.
    add(QStringLiteral("((?:https?://)?(?:[\\w-]+\\.)*%1[^?#\\s\"']*)\\?[^#\\s\"']*")
            .arg(QRegularExpression::escape(lyricsHost)),
        QStringLiteral("\\1"), anyCase);
    add(QStringLiteral("(artist_name|track_name|album_name)=[^&\\s\"']*"), QStringLiteral("\\1=[redacted]"), anyCase);
    add(QStringLiteral("https?://[^/\\s\"]+"), QStringLiteral("[host]"));
    add(ipv6Pattern(), QStringLiteral("[ip]"));
    add(QStringLiteral("\\b\\d{1,3}(?:\\.\\d{1,3}){3}(?::\\d+)?\\b"), QStringLiteral("[ip]"));
    add(QStringLiteral("\\b(Host)(\\s*:\\s*)[^\\s\"']+"), QStringLiteral("\\1\\2[host]"), anyCase);
    // Dotted names whose last label is letters (lower case) and not a file extension; a name
    // after "/" is part of a path.
    add(QStringLiteral("(?<![\\w.\\-/])(?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.)+(?!(?:%1)(?![a-z]))"
                       "[a-z]{2,63}(?![\\w\\-]|\\.[\\w\\-])")
            .arg(fileExtensions.join(QLatin1Char('|'))),
        QStringLiteral("[host]"));
}

bool TextScrubber::isSecretMember(const QString& name) const { return secretMember_.match(name).hasMatch(); }

bool TextScrubber::isSecretNumberMember(const QString& name) const {
    return secretNumberMember_.match(name).hasMatch();
}

QString TextScrubber::scrub(QString text) const {
    for (const Rule& rule : rules_) text.replace(rule.pattern, rule.replacement);
    return text;
}

const TextScrubber& TextScrubber::standard() {
    static const TextScrubber scrubber(LrclibSettings().host.host(), QDir::homePath());
    return scrubber;
}

QString scrub(const QString& text) { return TextScrubber::standard().scrub(text); }

} // namespace app
