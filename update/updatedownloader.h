#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkReply;

// One GET at a time, waited for in a local event loop so that the caller reads
// like straight-line code while the window stays responsive (its cancel button
// works). Runs on the GUI thread.
class UpdateDownloader : public QObject
{
    Q_OBJECT
public:
    enum class Status {
        Ok,
        Busy,           // a transfer is already running
        RefusedUrl,     // not HTTPS (nor HTTP to loopback), or too many redirects
        NetworkError,   // no connection, TLS failure, connection cut
        ServerError,    // an HTTP status other than 200
        Timeout,        // nothing arrived for the timeout
        Cancelled,
        TooLarge,       // more bytes than allowed or announced
        SizeMismatch,
        DigestMismatch,
        SaveError,
    };
    struct Result {
        Status status = Status::Ok;
        QString detail;
        bool ok() const { return status == Status::Ok; }
    };

    explicit UpdateDownloader(QObject *parent = nullptr);

    // Longest wait for the next bytes, in milliseconds.
    void setTimeout(int ms) { m_timeout = ms; }
    int timeout() const { return m_timeout; }

    // url's body into body, refused beyond maxBytes.
    Result fetch(const QUrl &url, qint64 maxBytes, QByteArray *body);
    // url into target by way of target + ".part", which is removed unless the
    // bytes are exactly size long with the given SHA-256; only then does it
    // replace target. On any failure target stays as it was.
    Result fetchFile(const QUrl &url, const QString &target, qint64 size, const QByteArray &sha256);

    void cancel();
    bool isRunning() const { return m_running; }

    static QString partName(const QString &target) { return target + QLatin1String(".part"); }

signals:
    void progress(qint64 received, qint64 total);

private:
    // Follows redirects under the same address rule; sink gets the 200 body.
    Result run(const QUrl &url, qint64 maxBytes, const std::function<bool(const QByteArray &)> &sink);

    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_reply;    // the transfer in progress
    int m_timeout = 30000;
    bool m_running = false;
    bool m_cancelled = false;
};
