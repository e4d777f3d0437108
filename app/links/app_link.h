#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// A "kestrand:" link handed to the program: a request to show it, or a KS Server pairing link.
// A pairing link carries a secret, so the text form never shows the link itself.
class AppLink {
public:
    enum class Kind { open, pair };

    static const AppLink& open();
    // The whole link, trimmed, as it came.
    static AppLink pair(QString text);

    Kind kind() const { return kind_; }
    bool isPair() const { return kind_ == Kind::pair; }
    const QString& text() const { return text_; }
    QString toString() const;

    friend bool operator==(const AppLink&, const AppLink&) = default;

private:
    AppLink(Kind kind, QString text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    QString text_;
};

size_t qHash(const AppLink& link, size_t seed = 0);

// Links longer than this are not taken, whatever they hold.
inline constexpr qsizetype appLinkLongestText = 4096;

// The link the text holds: nothing unless it is a "kestrand:" link (in any letter case) of at most
// 4,096 characters; a malformed link, or a pairing link that does not hold a valid pairing, only
// asks to show the program.
std::optional<AppLink> parseAppLink(const QString& text);

// The first argument that is a link.
std::optional<AppLink> linkFromArgs(const QStringList& arguments);

} // namespace app
