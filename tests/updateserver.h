#pragma once

// A small HTTP server on the loopback address for the update tests, run on
// the test's own thread, and the catalogue pieces it serves.

#include <QCryptographicHash>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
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

inline QByteArray catalogue(const QByteArray &elements)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<versions>\n" + elements + "</versions>\n";
}

} // namespace UpdateFixtures
