#pragma once

// A small HTTP server on the loopback address for the update tests, run on
// the test's own thread, a server that streams without end from a thread of
// its own, and the catalogue pieces they serve.

#include <QAtomicInteger>
#include <QCryptographicHash>
#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QSemaphore>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <functional>

namespace UpdateFixtures {

// Answers GET requests from a table of routes. Every connection is closed
// after its answer, except a stalled one, which never gets its body.
class TestServer : public QObject
{
public:
    enum Mode { Serve, CutOff, Stall };
    struct Route {
        int status = 200;
        QByteArray body;
        QByteArray location;    // for a redirect
        Mode mode = Serve;
    };

    TestServer()
    {
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, &TestServer::takeConnections);
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }
    void set(const QByteArray &path, const Route &route) { m_routes.insert(path, route); }
    void serve(const QByteArray &path, const QByteArray &body) { set(path, Route{200, body, {}, Serve}); }

    QList<QByteArray> requests;
    // Runs when a request has arrived, while the client is still waiting.
    std::function<void(const QByteArray &path)> onRequest;

private:
    void takeConnections()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void answer(QTcpSocket *socket)
    {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        // Anything but a plain GET (a TLS greeting) ends the connection.
        if (pending.size() >= 4 && !pending.startsWith("GET ")) {
            m_pending.remove(socket);
            socket->disconnectFromHost();
            return;
        }
        const int end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> first = pending.left(pending.indexOf("\r\n")).split(' ');
        m_pending.remove(socket);
        const QByteArray path = first.value(1);
        requests << path;
        const Route route = m_routes.value(path, Route{404, "not here", {}, Serve});

        QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reason(route.status) + "\r\n";
        head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
        head += "Connection: close\r\n";
        if (!route.location.isEmpty())
            head += "Location: " + route.location + "\r\n";
        head += "\r\n";
        if (onRequest)
            onRequest(path);
        switch (route.mode) {
        case Serve:
            socket->write(head + route.body);
            socket->disconnectFromHost();
            break;
        case CutOff:
            socket->write(head + route.body.left(route.body.size() / 2));
            socket->disconnectFromHost();
            break;
        case Stall:
            socket->write(head);
            break;
        }
    }

    static QByteArray reason(int status)
    {
        switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
        }
    }

    QTcpServer m_server;
    QHash<QByteArray, Route> m_routes;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

// Sends bytes without end (no length, so the body ends only when the server
// stops) to every connection, one at a time, as fast as the client takes
// them. Its own thread, so the client cannot slow it down by blocking the
// event loop both would otherwise share. Stops at limit bytes per connection
// only so that a faulty client cannot fill the disk.
class StreamServer : public QThread
{
public:
    explicit StreamServer(qint64 limit = qint64(1) << 30)
        : m_limit(limit)
    {
        start();
        m_ready.acquire();
    }
    ~StreamServer() override
    {
        m_stop.storeRelaxed(1);
        wait();
    }

    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(m_port) + "/stream"; }
    // Bytes the connection has handed to the system so far.
    qint64 sent() const { return m_sent.loadRelaxed(); }

protected:
    void run() override
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        m_ready.release();
        while (!m_stop.loadRelaxed()) {
            if (server.waitForNewConnection(20))
                stream(server.nextPendingConnection());
        }
    }

private:
    void stream(QTcpSocket *socket)
    {
        QByteArray request;
        while (!request.contains("\r\n\r\n")) {
            if (m_stop.loadRelaxed() || socket->state() != QAbstractSocket::ConnectedState) {
                delete socket;
                return;
            }
            socket->waitForReadyRead(20);
            request += socket->readAll();
        }
        // A small send buffer: what is in flight is then mostly the client's.
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 256 * 1024);
        const QByteArray chunk(64 * 1024, 'x');
        qint64 written = socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        m_sent.storeRelaxed(0);
        // Topped up in small steps: the socket's own buffer has no bound either.
        while (!m_stop.loadRelaxed() && socket->state() == QAbstractSocket::ConnectedState && written < m_limit) {
            if (socket->bytesToWrite() < 4 * chunk.size())
                written += socket->write(chunk);
            socket->waitForBytesWritten(20);
            m_sent.storeRelaxed(written - socket->bytesToWrite());
        }
        socket->abort();
        delete socket;
    }

    const qint64 m_limit;
    QSemaphore m_ready;
    quint16 m_port = 0;             // set before m_ready is released
    QAtomicInteger<qint64> m_sent{0};
    QAtomicInteger<int> m_stop{0};
};

const QByteArray kCatalogue = "/linux64/version.xml";
const QString kArchive = QStringLiteral("torbalo-3.01-linux64.tar.xz");
const QByteArray kArchivePath = "/linux64/torbalo-3.01-linux64.tar.xz";
const QByteArray kListPath = "/linux64/list/cpp.lst";
const QByteArray kOldList = "old language file\n";
const QByteArray kNewList = "new language file, longer\n";
const QByteArray kArchiveBytes = QByteArray("archive\0bytes\xff", 14).repeated(300);
const QString kAfterLocal = QStringLiteral("2026.01.01 00:00:00");     // newer than the local file
const QString kBeforeLocal = QStringLiteral("2019.01.01 00:00:00");
const QString kAfterNow = QStringLiteral("2099.01.01 00:00:00");       // newer than a file made today

inline QString sha(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline QByteArray release(const QString &ver, const QString &name, const QByteArray &bytes, const QString &notes = {})
{
    return QStringLiteral("<torbalo ver=\"%1\" name=\"%2\" size=\"%3\" sha256=\"%4\" update=\"%5\"/>\n")
        .arg(ver, name).arg(bytes.size()).arg(sha(bytes), notes).toUtf8();
}

inline QByteArray envFile(const QString &name, const QString &time, const QByteArray &bytes)
{
    return QStringLiteral("<doc_torbalo name=\"%1\" time=\"%2\" size=\"%3\" sha256=\"%4\" update=\"changed\"/>\n")
        .arg(name, time).arg(bytes.size()).arg(sha(bytes)).toUtf8();
}

// element with its size attribute changed to size.
inline QByteArray declaring(const QByteArray &element, qint64 size)
{
    return QString::fromUtf8(element)
        .replace(QRegularExpression(QStringLiteral("size=\"\\d+\"")), QStringLiteral("size=\"%1\"").arg(size))
        .toUtf8();
}

inline QByteArray catalogue(const QByteArray &elements)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<versions>\n" + elements + "</versions>\n";
}

} // namespace UpdateFixtures
