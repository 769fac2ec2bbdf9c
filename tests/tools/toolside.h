#pragma once

// The tool's side of the wire for the simulator's tests: its three receiving sockets and a reading
// of the APs' datagrams written from the byte layouts, apart from the simulator's own code.

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUdpSocket>

namespace norvik::regist::test {

struct Datagram
{
    QHostAddress from;
    quint16 toPort = 0; // the tool port it arrived on
    QByteArray bytes;
};

// A version 2 reply read byte by byte; ok false (with why) when any layout rule is broken.
struct V2Reply
{
    bool ok = false;
    QString why;
    QString mac; // "02:77:..." upper case
    QString address; // dotted, from bytes 8..11
    int kind = 0;
    QJsonObject object;
};
V2Reply readV2Reply(const QByteArray &bytes);

// A version 1 reply; for the version reply also the checks the tool applies before it believes it.
struct V1Reply
{
    bool ok = false;
    QString why;
    QString mac;
    quint16 type = 0;
    QByteArray value;
};
V1Reply readV1Reply(const QByteArray &bytes);

QByteArray jsonRequest(const QJsonObject &object); // form 1, indented JSON
QByteArray binaryScan(const QHostAddress &tool, const QHostAddress &netmask, int code = 0);

class ToolSide final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ToolSide)

public:
    explicit ToolSide(const QHostAddress &address, QObject *parent = nullptr);
    bool bind(QString *error);

    QHostAddress address() const { return m_address; }
    void sendV1(const QByteArray &bytes, const QHostAddress &to, quint16 port);
    // As the tool: version 2 multicast from its group port, unicast from its unicast port.
    void sendV2Group(const QByteArray &bytes, quint16 groupPort = 41998);
    void sendV2Unicast(const QByteArray &bytes, const QHostAddress &to);
    // To a real multicast group, from the tool's group port.
    void sendV2Multicast(const QByteArray &bytes, const QHostAddress &group, quint16 port);

    // Waits until at least count datagrams arrived (or ms passed); returns all so far.
    QList<Datagram> waitFor(int count, int ms);
    // Everything that arrives within ms.
    QList<Datagram> collect(int ms);
    void clear() { m_received.clear(); }

private:
    void read(QUdpSocket *socket, quint16 port);

    QHostAddress m_address;
    QUdpSocket m_v1; // 41986
    QUdpSocket m_v2; // 41996
    QUdpSocket m_v2Group; // 41997
    QList<Datagram> m_received;
};

// Serves files under /firmwares/self/ and notes which address each download came from.
class FirmwareServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FirmwareServer)

public:
    explicit FirmwareServer(QObject *parent = nullptr);
    bool listen(const QHostAddress &address);
    quint16 port() const { return m_server.serverPort(); }
    void addFile(const QString &name, const QByteArray &content) { m_files.insert(name, content); }
    void setChunked(bool chunked) { m_chunked = chunked; }
    QList<QPair<QString, QString>> downloads() const
    {
        return m_downloads;
    } // (client address, path)

private:
    void onConnection();

    QTcpServer m_server;
    QHash<QString, QByteArray> m_files;
    bool m_chunked = false;
    QList<QPair<QString, QString>> m_downloads;
};

} // namespace norvik::regist::test
