#pragma once

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace app {

// Local copies of the covers shown in the desktop's media controls. The controls hand the
// address they are given to every program on the session bus, and a server's picture address
// carries the login or the token in its query; so they get a file:// address only: a local
// picture's as it is, a kept size of a cover left in its audio file, a remote picture's once it
// has been fetched into the copies folder. Only the newest copy is kept. UI thread only.
class CoverCopy : public QObject {
    Q_OBJECT

public:
    static constexpr int timeoutMs = 15'000;
    static constexpr qint64 sizeLimit = 16 * 1024 * 1024;
    // The width of the size the controls get of a cover left in its audio file.
    static constexpr int embeddedWidth = 512;

    explicit CoverCopy(QString folder = defaultFolder(), QObject* parent = nullptr);
    ~CoverCopy() override;

    // "media-controls" in the cache folder.
    static QString defaultFolder();

    // A file:// address of the picture at `source`, or none when it is not a local file and
    // cannot be fetched over HTTP(S) as an image. `key` names the picture (its copy's file name
    // comes from it), so that the same picture under a new token is one file.
    QCoro::Task<std::optional<QUrl>> localUrlOf(QUrl source, QString key);

private:
    std::optional<QUrl> keep(const QByteArray& bytes, const QString& key);

    QString folder_;
    QNetworkAccessManager network_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace app
