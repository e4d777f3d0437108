// The scrubber's rules, each as text in → text out, with the cases that must stay as they are.
#include "app/crash/text_scrubber.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

struct ScrubCase {
    const char* what;
    const char* in;
    const char* out;
};

void PrintTo(const ScrubCase& c, std::ostream* os) { *os << c.what; }

class TextScrubberTable : public ::testing::TestWithParam<ScrubCase> {};

const app::TextScrubber& scrubber() {
    static const app::TextScrubber s(QStringLiteral("lrclib.net"), QStringLiteral("/srv/people/ana"));
    return s;
}

TEST_P(TextScrubberTable, scrubs) {
    const ScrubCase& c = GetParam();
    EXPECT_EQ(scrubber().scrub(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.what;
}

const ScrubCase cases[] = {
    // Tokens and passwords in addresses and headers.
    {"plex token in a query", "GET /library/sections?X-Plex-Token=abc123&x=1", "GET /library/sections?X-Plex-Token=[redacted]&x=1"},
    {"plex token in any case", "x-plex-token=ABC\"", "X-Plex-Token=[redacted]\""},
    {"plex token as a header", "X-Plex-Token: 9a8b7c6d", "X-Plex-Token: [redacted]"},
    {"subsonic credentials, names kept", "/rest/ping.view?u=ana&t=deadbeef&s=salt1&v=1.16",
     "/rest/ping.view?u=[redacted]&t=[redacted]&s=[redacted]&v=1.16"},
    {"an address with u, t and s", "https://music.example.com/rest/stream.view?u=ana&t=abc&s=def&id=7",
     "[host]/rest/stream.view?u=[redacted]&t=[redacted]&s=[redacted]&id=7"},
    {"password, token and api keys in any case", "?PASSWORD=hunter2&Token=x&api_key=k1&apikey=k2&p=enc:6869",
     "?PASSWORD=[redacted]&Token=[redacted]&api_key=[redacted]&apikey=[redacted]&p=[redacted]"},
    {"a parameter that only ends like a secret name stays", "?artist=a&post=1", "?artist=a&post=1"},
    // The dotted method name reads as a host name: the scrubber errs on the side of taking out.
    {"last.fm session key and signature", "?method=track.scrobble&sk=SESSIONKEY1&api_sig=0f1e2d",
     "?method=[host]&sk=[redacted]&api_sig=[redacted]"},
    {"access token in a query", "callback?state=1&access_token=ya29.xyz", "callback?state=1&access_token=[redacted]"},
    {"quoted token of an authorization header", "MediaBrowser Client=\"Kestrand\", Token=\"abc123\"",
     "MediaBrowser Client=\"Kestrand\", Token=\"[redacted]\""},
    {"authorization header with a bearer token", "Authorization: Bearer eyJhbGciOi.abc.def", "Authorization: [redacted]"},
    {"authorization header with a token scheme", "authorization: Token 9f8e7d6c5b4a", "authorization: [redacted]"},
    {"emby token header", "X-Emby-Token: 0123abcd", "X-Emby-Token: [redacted]"},
    {"a bearer token outside a header", "sent Bearer eyJabc.def, got 401", "sent Bearer [redacted], got 401"},
    {"a bare token credential", "Token 9f8e7d6c5b4a3210 was refused", "Token [redacted] was refused"},
    {"the word token in prose stays", "Token expired, signing in again", "Token expired, signing in again"},
    // Secrets as JSON members, with and without blanks, in any case of the name.
    {"password member", "{\"password\": \"hunter2\"}", "{\"password\": \"[redacted]\"}"},
    {"Pw member without blanks", "{\"Username\":\"ana\",\"Pw\":\"hunter2\"}", "{\"Username\":\"ana\",\"Pw\":\"[redacted]\"}"},
    {"access token member", "{\"AccessToken\":\"0123abcd\",\"ServerId\":\"7\"}", "{\"AccessToken\":\"[redacted]\",\"ServerId\":\"7\"}"},
    {"token member", "{\"token\":\"abc\"}", "{\"token\":\"[redacted]\"}"},
    {"authorization member", "{\"Authorization\": \"Basic YW5hOmh1bnRlcjI=\"}", "{\"Authorization\": \"[redacted]\"}"},
    {"plex token member", "{\"X-Plex-Token\": \"9a8b7c6d\"}", "{\"X-Plex-Token\": \"[redacted]\"}"},
    {"emby token member", "{\"X-Emby-Token\":\"0123abcd\"}", "{\"X-Emby-Token\":\"[redacted]\"}"},
    {"a member name in capitals, blanks around the colon", "{\"PASSWORD\" :\n \"hunter2\"}", "{\"PASSWORD\" :\n \"[redacted]\"}"},
    {"a member whose text holds an escaped quote", "{\"password\":\"a\\\"b c\",\"n\":1}", "{\"password\":\"[redacted]\",\"n\":1}"},
    {"the code member of a sign-in PIN", "{\"id\":42,\"code\":\"4fj2kx\"}", "{\"id\":42,\"code\":\"[redacted]\"}"},
    {"members that only mention a secret stay", "{\"hasPassword\":true,\"passwordSet\":\"yes\",\"code\":404}",
     "{\"hasPassword\":true,\"passwordSet\":\"yes\",\"code\":404}"},
    // A user and password in an address of any scheme.
    {"user and password in an smb address", "mount smb://ana:hunter2@nas/Music failed", "mount smb://[redacted]@nas/Music failed"},
    {"user and password in an ftp address", "ftp://ana:hunter2@files.example.org/x", "ftp://[redacted]@[host]/x"},
    {"a user alone, and an @ in the password", "sftp://ana@box/ and smb://ana:p@ss@nas/m",
     "sftp://[redacted]@box/ and smb://[redacted]@nas/m"},
    {"user and password in an http address", "https://ana:hunter2@music.example.com/rest", "[host]/rest"},
    // Query, fragment, free text and header lists.
    {"access token in a fragment", "callback#access_token=ya29.abc&token_type=Bearer",
     "callback#access_token=[redacted]&token_type=Bearer"},
    {"the code of a sign-in PIN", "GET https://plex.example/api/v2/pins/42?code=4fj2kx", "GET [host]/api/v2/pins/42?code=[redacted]"},
    {"the code of a sign-in PIN in a fragment", "https://app.plex.example/auth#?clientID=k1&code=4fj2kx&x=1",
     "[host]/auth#?clientID=k1&code=[redacted]&x=1"},
    {"a code outside a query stays", "exit code=1", "exit code=1"},
    {"password at the start of the text", "password=hunter2 was refused", "password=[redacted] was refused"},
    {"password after a blank", "signing in with password=hunter2", "signing in with password=[redacted]"},
    {"an unquoted token in an authorization list", "MediaBrowser Client=\"Kestrand\", Token=abc123",
     "MediaBrowser Client=\"Kestrand\", Token=[redacted]"},
    {"a quoted password in single quotes", "secret='s3 cr3t' set", "secret='[redacted]' set"},
    {"a percent-encoded plex token", "?next=%2Flibrary%3FX-Plex-Token%3Dabc123%26x%3D1",
     "?next=%2Flibrary%3FX-Plex-Token%3D[redacted]%26x%3D1"},
    {"percent-encoded subsonic parameters", "?next=%2Frest%3Fu%3Dana%26t%3Ddeadbeef", "?next=%2Frest%3Fu%3D[redacted]%26t%3D[redacted]"},
    // Header lines.
    {"auth token header", "X-Auth-Token: 0123abcd", "X-Auth-Token: [redacted]"},
    {"cookie header", "Cookie: session=abc; theme=dark", "Cookie: [redacted]"},
    {"set-cookie header in any case", "set-cookie: sid=abc; Path=/", "set-cookie: [redacted]"},
    {"an api key header", "X-Api-Key: k1", "X-Api-Key: [redacted]"},
    {"a scope of code named like a header stays", "ks::Cookie::parse failed", "ks::Cookie::parse failed"},

    // Forms that once passed: the session key of a JSON answer, passwords with the address's own
    // signs in them, free-text assignments, numbers, Basic credentials outside a header line,
    // Last.fm's query parameters, and all of these in JSON nested in JSON.
    {"a session key member", "{\"session\": {\"name\": \"ana\", \"key\": \"d580d57f32848f5dcf574d1ce18d78b2\", \"subscriber\": 0}}",
     "{\"session\": {\"name\": \"ana\", \"key\": \"[redacted]\", \"subscriber\": 0}}"},
    {"session key members by other names", "{\"sessionKey\":\"abc\",\"session_key\":\"def\"}",
     "{\"sessionKey\":\"[redacted]\",\"session_key\":\"[redacted]\"}"},
    {"a slash in an address's password", "mount smb://ana:pa/ss@nas/Music failed", "mount smb://[redacted]@nas/Music failed"},
    {"a hash in an address's password", "smb://ana:pa#ss@nas/Music", "smb://[redacted]@nas/Music"},
    {"a question mark in an address's password", "smb://ana:pa?ss@nas", "smb://[redacted]@nas"},
    {"an @ after a port and a path is no password", "https://music.example.com:8443/share?to=ana@mail.example.org",
     "[host]/share?to=ana@[host]"},
    {"password after a colon", "password: hunter2 was refused", "password: [redacted] was refused"},
    {"password around an equals sign", "password = hunter2", "password = [redacted]"},
    {"a quoted secret after a colon", "api_key: \"k1 k2\" set", "api_key: [redacted] set"},
    {"a password number", "{\"password\": 12345678, \"port\": 4533}", "{\"password\": \"[redacted]\", \"port\": 4533}"},
    {"basic credentials in a printed header pair", "QPair(\"Authorization\",\"Basic YW5hOmh1bnRlcjI=\")",
     "QPair(\"Authorization\",\"Basic [redacted]\")"},
    {"basic credentials in a header line", "Authorization: Basic YW5hOmh1bnRlcjI=", "Authorization: [redacted]"},
    {"last.fm key and signature in a query",
     "POST https://ws.audioscrobbler.com/2.0/?method=auth.getSession&api_key=a1b2c3&token=t0k&api_sig=f00d&format=json",
     "POST [host]/2.0/?method=auth.getSession&api_key=[redacted]&token=[redacted]&api_sig=[redacted]&format=json"},
    {"last.fm key and signature in a body", "api_key=a1b2c3&artist%5B0%5D=Band&api_sig=f00d&sk=s3ss",
     "api_key=[redacted]&artist%5B0%5D=Band&api_sig=[redacted]&sk=[redacted]"},
    {"last.fm key and signature in an address carried in a query",
     "?next=%2F2.0%3Fmethod%3Dauth.getSession%26api_key%3Da1b2%26api_sig%3Df00d%26format%3Djson",
     "?next=%2F2.0%3Fmethod%3Dauth.getSession%26api_key%3D[redacted]%26api_sig%3D[redacted]%26format%3Djson"},
    {"a key and a signature under longer names", "lastfm_api_key=a1b2&my_api_sig=f00d", "lastfm_api_key=[redacted]&my_api_sig=[redacted]"},
    {"json in a json text", "{\"body\": \"{\\\"password\\\":\\\"hun\\\\\\\"ter\\\",\\\"key\\\":\\\"abc\\\",\\\"pw\\\":42,\\\"n\\\":1}\"}",
     "{\"body\": \"{\\\"password\\\":\\\"[redacted]\\\",\\\"key\\\":\\\"[redacted]\\\",\\\"pw\\\":\\\"[redacted]\\\",\\\"n\\\":1}\"}"},
    {"nested members", "{\"auth\":{\"user\":{\"password\":\"x\",\"token\":7}}}",
     "{\"auth\":{\"user\":{\"password\":\"[redacted]\",\"token\":\"[redacted]\"}}}"},
    // What only looks like those stays.
    {"a key that is a count or a setting stays", "{\"keys\": 3, \"key\": 12, \"sortKey\": \"title\"}",
     "{\"keys\": 3, \"key\": 12, \"sortKey\": \"title\"}"},
    {"a basic word stays", "Basic settings were kept", "Basic settings were kept"},
    {"a scope of code before a colon stays", "ks::SecretStore::read and Cookie::parse", "ks::SecretStore::read and Cookie::parse"},
    {"a colon inside prose about a token stays", "the token refresh failed: 401", "the token refresh failed: 401"},
    {"a number under a name that only mentions a secret stays", "{\"passwordAge\": 30, \"tokenCount\": 2}",
     "{\"passwordAge\": 30, \"tokenCount\": 2}"},

    // Paths.
    {"network path", "Cannot open \\\\nas\\music\\a.flac", "Cannot open [path]"},
    {"drive path to the end of the line", "Failed: C:\\Users\\ana\\Music\\x.flac is locked\nnext", "Failed: [path]\nnext"},
    {"drive path in quotes", "open \"D:\\Music\\a.flac\" failed", "open \"[path]\" failed"},
    {"home folder", "/home/ana/Music/a.flac missing", "[path]"},
    {"macOS user and volume folders", "'/Users/ana/x' and '/Volumes/Disk/y'", "'[path]' and '[path]'"},
    {"mounts", "/mnt/nas/Music", "[path]"},
    {"removable media", "/media/ana/usb/a.flac", "[path]"},
    {"removable media under /run", "scan of /run/media/ana/USB/Music/a.flac failed", "scan of [path]"},
    {"the user's run folder", "socket /run/user/1000/kestrand.sock", "socket [path]"},
    {"a home outside /home", "reading /srv/people/ana/.config/kestrand/prefs.json", "reading [path]"},
    {"the home folder alone", "HOME is /srv/people/ana", "HOME is [path]"},
    {"a folder that only begins like the home stays", "/srv/people/anabel/x", "/srv/people/anabel/x"},

    // Lyrics look-ups, addresses and hosts.
    {"lyrics query dropped", "https://lrclib.net/api/get?artist_name=A&track_name=B&duration=200", "[host]/api/get"},
    {"lyrics query on a sub-domain", "http://api.LRCLIB.net/api/search?q=my+song#x", "[host]/api/search#x"},
    {"lyrics query without a scheme", "lrclib.net/api/get?track_name=B", "[host]/api/get"},
    {"song names elsewhere", "track_name=Song&artist_name=Band&album_name=", "track_name=[redacted]&artist_name=[redacted]&album_name=[redacted]"},
    {"scheme and host of an address", "https://music.example.com:8443/rest/x", "[host]/rest/x"},
    {"plain http address", "GET http://10.0.0.5:4533/rest", "GET [host]/rest"},
    {"ipv4 with a port", "connect 192.168.1.20:4533 failed", "connect [ip] failed"},
    {"ipv4 alone", "peer 10.0.0.1", "peer [ip]"},
    {"ipv6 shortened", "from fe80::1ff:fe23:4567:890a now", "from [ip] now"},
    {"ipv6 in brackets with a port", "[2001:db8::1]:8096 refused", "[ip] refused"},
    {"ipv6 loopback", "bound to ::1", "bound to [ip]"},
    {"ipv6 in full", "2001:0db8:85a3:0000:0000:8a2e:0370:7334", "[ip]"},
    {"ipv6 with an ipv4 tail", "::ffff:192.168.0.1 said no", "[ip] said no"},
    {"a time stays", "at 12:30:45 on 2026-12-17", "at 12:30:45 on 2026-12-17"},
    {"a scope of code stays", "std::vector and ks::Error", "std::vector and ks::Error"},
    {"host header", "Host: nas:4533", "Host: [host]"},
    {"bare host name", "Can't reach nas.local.", "Can't reach [host]."},
    {"bare dotted host name", "music.example.com refused the sign-in", "[host] refused the sign-in"},
    {"host of an e-mail address", "write to ana@mail.example.org", "write to ana@[host]"},
    {"file names stay", "Cannot decode song.flac or cover.jpg in Main.qml", "Cannot decode song.flac or cover.jpg in Main.qml"},
    {"api names stay", "ping.view answered 40", "ping.view answered 40"},
    {"versions stay", "kestrand@0.1.0+12 on v1.16", "kestrand@0.1.0+12 on v1.16"},
    {"text without anything private stays", "The database is locked.", "The database is locked."},
};

INSTANTIATE_TEST_SUITE_P(Rules, TextScrubberTable, ::testing::ValuesIn(cases));

TEST(TextScrubber, rulesRunInOrderOnOneText) {
    // The token goes before the address rule takes the host; the path rule then takes the rest.
    const QString in = QStringLiteral(
        "GET https://plex.example:32400/library/parts/1/file.flac?X-Plex-Token=tok1 from 192.168.0.9 "
        "while reading /home/ana/x \"C:\\Music\"");
    EXPECT_EQ(scrubber().scrub(in),
              QStringLiteral("GET [host]/library/parts/1/file.flac?X-Plex-Token=[redacted] from [ip] while reading [path]\"[path]\""));
}

TEST(TextScrubber, aHomeOfTheRootFolderTakesOutNothingMore) {
    const app::TextScrubber atRoot(QStringLiteral("lrclib.net"), QStringLiteral("/"));
    EXPECT_EQ(atRoot.scrub(QStringLiteral("/usr/lib/x.so and /opt/k")), QStringLiteral("/usr/lib/x.so and /opt/k"));
    const app::TextScrubber none(QStringLiteral("lrclib.net"), QString());
    EXPECT_EQ(none.scrub(QStringLiteral("/usr/lib")), QStringLiteral("/usr/lib"));
}

TEST(TextScrubber, theStandardScrubberKnowsTheLyricsServiceAndThisUsersHome) {
    EXPECT_EQ(app::scrub(QStringLiteral("GET https://lrclib.net/api/get?artist_name=A&track_name=B")),
              QStringLiteral("GET [host]/api/get"));
    const QString home = QDir::homePath();
    if (home == QStringLiteral("/")) GTEST_SKIP() << "the home folder is the root";
    EXPECT_EQ(app::scrub(QStringLiteral("open ") + home + QStringLiteral("/Music/a b.flac")), QStringLiteral("open [path]"));
}

} // namespace
