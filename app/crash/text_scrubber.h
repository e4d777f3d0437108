#pragma once

#include <QRegularExpression>
#include <QString>

#include <vector>

namespace app {

// Takes secrets, private paths, host names and addresses out of a text before it leaves the
// computer (crash reports, breadcrumbs, feedback). The rules run one after the other, in a fixed
// order, each replacing every match.
class TextScrubber {
public:
    // `lyricsHost` is the host of the online lyrics service, whose queries carry song names;
    // `homeFolder` is the user's home, taken out wherever it stands (a home of "/" or none is skipped).
    TextScrubber(const QString& lyricsHost, const QString& homeFolder);

    QString scrub(QString text) const;

    // Whether a JSON member of this name holds a secret as a whole ("password", "AccessToken",
    // "X-Plex-Token", "code", "key", "sessionKey", in any case): its text value is taken out
    // whatever it looks like.
    bool isSecretMember(const QString& name) const;
    // Whether a number under this name is a secret too: the same names but "code" and the keys,
    // whose numbers are statuses and counts.
    bool isSecretNumberMember(const QString& name) const;

    // The scrubber of this process: the lyrics service's own host and the user's home folder.
    static const TextScrubber& standard();

private:
    struct Rule {
        QRegularExpression pattern;
        QString replacement; // "\1", "\2": the match's groups
    };

    std::vector<Rule> rules_;
    QRegularExpression secretMember_;
    QRegularExpression secretNumberMember_;
};

// The standard scrubber's result.
QString scrub(const QString& text);

} // namespace app
