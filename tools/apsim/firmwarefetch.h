#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

namespace norvik::regist::apsim {

// One firmware download by plain HTTP GET, made from the AP's own address so that the web server
// sees the AP as the client. The body is hashed as it streams in and is not kept.
class FirmwareFetch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FirmwareFetch)

public:
    struct Outcome
    {
        bool ok = false;
        QString error;
        QString md5; // lower-case hexadecimal
        qint64 size = 0;
    };

    explicit FirmwareFetch(QObject *parent = nullptr);

    void start(const QHostAddress &from, const QHostAddress &server, quint16 port,
               const QString &path, int timeoutMs, qint64 maxBytes);

signals:
    void finished(const norvik::regist::apsim::FirmwareFetch::Outcome &outcome);

private:
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void fail(const QString &error);
    void succeed();
    bool parseHeaders();
    bool consumeBody();
    void finish(Outcome outcome);

    QTcpSocket m_socket;
    QTimer m_timer;
    QCryptographicHash m_hash { QCryptographicHash::Md5 };
    QByteArray m_buffer;
    QString m_request;
    bool m_headersDone = false;
    bool m_chunked = false;
    qint64 m_contentLength = -1;
    qint64 m_chunkLeft = -1; // bytes of the current chunk still to come; -1: a size line is next
    qint64 m_received = 0;
    qint64 m_maxBytes = 0;
    bool m_done = false;
};

} // namespace norvik::regist::apsim
