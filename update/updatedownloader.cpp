/*
 * Downloads over HTTP or HTTPS, either into memory or into a file that takes its final name once
 * size and digest match. fetch() and fetchFile() set m_running, clear m_cancelled and hand run() a
 * sink. run() sends one GET per redirect hop, feeds the body of a 200 answer to the sink chunk by
 * chunk and turns the outcome into a Status. It waits in a nested event loop, so clicks are
 * handled meanwhile: cancel() can arrive there, and a second fetch gets Busy. Timeout, size limit,
 * failed sink and cancel all end the transfer through abort(), told apart by flags.
 */
#include "update/updatedownloader.h"

#include "platform/platform.h"
#include "update/updaterules.h"
#include "update/updatetexts.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

const int kMaxRedirects = 5;
// What the network thread may read ahead of us. Without a bound it reads as
// fast as the server sends, and a fast endless stream fills the memory and
// the event queue (a cancel click then waits behind it).
const qint64 kReadAhead = 256 * 1024;

bool isRedirect(int status)
{
    // Other 3xx codes, such as 304, are not followed and end in run() as ServerError.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

UpdateDownloader::UpdateDownloader(QObject *parent)
    : QObject(parent)
{
}

void UpdateDownloader::cancel()
{
    // The flag makes run() report Cancelled instead of the network error that abort() leaves
    // behind. With no transfer running it has no effect, as the next fetch clears it.
    m_cancelled = true;
    if (m_reply)
        m_reply->abort();
}

UpdateDownloader::Result UpdateDownloader::run(const QUrl &url, qint64 maxBytes,
                                               const std::function<bool(const QByteArray &)> &sink)
{
    QUrl current = url;
    // hop counts the redirects followed so far: 0 is the original address, 1 to 5 are accepted
    // targets, and 6 is refused before a request goes out.
    for (int hop = 0;; ++hop) {
        if (!UpdateRules::isAllowedUrl(current))
            return {Status::RefusedUrl, current.toDisplayString()};
        if (hop > kMaxRedirects)
            return {Status::RefusedUrl, UpdateTexts::tooManyRedirects() + QStringLiteral(": ") + current.toDisplayString()};

        // A proxy has no business with a loopback address.
        QHostAddress address;
        const bool loopback = address.setAddress(current.host()) && address.isLoopback();
        // Set again on each hop, since a redirect can lead from a loopback address to an outside
        // one or back.
        m_network.setProxy(QNetworkProxy(loopback ? QNetworkProxy::NoProxy : QNetworkProxy::DefaultProxy));

        QNetworkRequest request(current);
        // Redirects are followed here, so each target passes the address rule.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        QNetworkReply *reply = m_network.get(request);
        reply->setReadBufferSize(kReadAhead);
        m_reply = reply;

        QEventLoop loop;
        QTimer stall;
        stall.setSingleShot(true);
        stall.setInterval(m_timeout);
        bool timedOut = false;
        bool tooLarge = false;
        bool sinkFailed = false;
        qint64 received = 0;

        const auto take = [&]() {
            if (!reply->isOpen())
                return;     // aborted
            // Read before the status test, so that a body we discard also empties the bounded read
            // buffer and the transfer can go on.
            const QByteArray chunk = reply->readAll();
            // A redirect's or an error page's body is not the file.
            if (chunk.isEmpty() || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200
                || tooLarge || sinkFailed)
                return;
            received += chunk.size();
            // Tested before the sink sees the chunk: with maxBytes 1000 and 900 received, a chunk
            // of 200 makes 1100 and is dropped whole. Exactly 1000 passes.
            if (received > maxBytes) {
                tooLarge = true;
                reply->abort();
                return;
            }
            if (!sink(chunk)) {
                sinkFailed = true;
                reply->abort();
                return;
            }
            emit progress(received, maxBytes);
        };
        connect(&stall, &QTimer::timeout, reply, [&]() {
            timedOut = true;
            reply->abort();
        });
        connect(reply, &QNetworkReply::readyRead, reply, [&]() {
            stall.start();
            take();
        });
        connect(reply, &QNetworkReply::downloadProgress, &stall, [&]() { stall.start(); });
        // abort() also emits finished, so this one connection ends the wait for every outcome.
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        stall.start();
        // A reply that has already finished will not emit finished again, and exec() would then
        // never return.
        if (!reply->isFinished())
            loop.exec();
        // Picks up bytes still buffered when the reply finished; after an abort it does nothing.
        take();

        // Everything needed from the reply is copied out here, before it is deleted.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        const QNetworkReply::NetworkError error = reply->error();
        const QString errorText = reply->errorString();
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        m_reply = nullptr;
        reply->disconnect();
        delete reply;

        // Our own flags come before the reply's error, because abort() sets one too and would turn
        // them all into NetworkError. The HTTP status also precedes it, since Qt reports a 404 as
        // an error as well.
        if (m_cancelled)
            return {Status::Cancelled, QString()};
        if (timedOut)
            return {Status::Timeout, current.toDisplayString()};
        if (tooLarge)
            return {Status::TooLarge, current.toDisplayString()};
        if (sinkFailed)
            return {Status::SaveError, QString()};
        // trimmed() drops the trailing space when the server sends no reason phrase: "HTTP 404".
        if (status >= 400)
            return {Status::ServerError, QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed()};
        if (error != QNetworkReply::NoError)
            return {Status::NetworkError, errorText};
        if (isRedirect(status) && target.isValid()) {
            current = current.resolved(target);
            continue;
        }
        if (status != 200)
            return {Status::ServerError, QStringLiteral("HTTP %1 %2").arg(status).arg(reason).trimmed()};
        return {Status::Ok, QString()};
    }
}

UpdateDownloader::Result UpdateDownloader::fetch(const QUrl &url, qint64 maxBytes, QByteArray *body)
{
    // Reached when a click inside run()'s event loop starts another fetch. body and m_cancelled
    // stay untouched, as they belong to the running transfer.
    if (m_running)
        return {Status::Busy, QString()};
    m_running = true;
    m_cancelled = false;
    body->clear();
    const Result result = run(url, maxBytes, [body](const QByteArray &chunk) {
        body->append(chunk);
        return true;
    });
    // A failure midway leaves a partial body, which the caller must not take for the whole.
    if (!result.ok())
        body->clear();
    m_running = false;
    return result;
}

UpdateDownloader::Result UpdateDownloader::fetchFile(const QUrl &url, const QString &target, qint64 size,
                                                     const QByteArray &sha256)
{
    if (m_running)
        return {Status::Busy, QString()};
    m_running = true;
    m_cancelled = false;

    // A left-over partial file (or a link planted under its name) goes first,
    // and the new one must be ours: opening would follow a link.
    QFile::remove(partName(target));
    QFile part(partName(target));
    if (!part.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        m_running = false;
        return {Status::SaveError, part.errorString()};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 written = 0;
    Result result = run(url, size, [&](const QByteArray &chunk) {
        hash.addData(chunk);
        written += chunk.size();
        // A short write counts as a failure, and run() then aborts the transfer.
        return part.write(chunk) == chunk.size();
    });
    // run() knows nothing of the file, so it leaves the detail of a failed sink empty.
    if (result.status == Status::SaveError && result.detail.isEmpty())
        result.detail = part.errorString();
    // Can only be too few bytes here, as run() already stops at more than size: "900 of 1000
    // bytes".
    if (result.ok() && written != size)
        result = {Status::SizeMismatch, QStringLiteral("%1 of %2 bytes").arg(written).arg(size)};
    if (result.ok() && hash.result() != sha256)
        result = {Status::DigestMismatch, QString()};
    // Needs the file still open, so it comes before close().
    if (result.ok() && !Platform::syncToDisk(part))
        result = {Status::SaveError, part.errorString()};
    part.close();
    // The new file keeps the old one's permissions (an executable stays one).
    const QFileInfo old(target);
    // Done on the partial file, so target never appears under its name with the wrong permissions.
    // A target that does not exist yet has none to copy.
    if (result.ok() && old.exists() && !QFile::setPermissions(part.fileName(), old.permissions()))
        result = {Status::SaveError, part.errorString()};
    if (result.ok() && !Platform::replaceFile(part.fileName(), target))
        result = {Status::SaveError, UpdateTexts::cannotReplace()};
    if (!result.ok())
        part.remove();
    m_running = false;
    return result;
}
