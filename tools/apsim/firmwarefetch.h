#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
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

    // Reads at most bytesPerSecond (0: as fast as the data comes); stallMidway: stops reading
    // once half the body has arrived, as a hung AP does: the sender's window fills and only the
    // idle time-out ends the download. Called before start.
    void setPace(qint64 bytesPerSecond, bool stallMidway);
    // timeoutMs: the download fails when no byte arrives for this long.
    void start(const QHostAddress &from, const QHostAddress &server, quint16 port,
               const QString &path, int timeoutMs, qint64 maxBytes);

signals:
    void finished(const norvik::regist::apsim::FirmwareFetch::Outcome &outcome);

private:
    void onConnected();
    void onReadyRead();
    void take(const QByteArray &bytes);
    void onPaceTick();
    bool paced() const { return m_bytesPerSecond > 0 || m_stallMidway; }
    bool stalled() const
    {
        return m_stallAfter >= 0 && m_headersDone && m_received >= m_stallAfter;
    }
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
    qint64 m_bytesPerSecond = 0;
    bool m_stallMidway = false;
    qint64 m_stallAfter = -1; // set from the answer's length
    double m_allowance = 0; // bytes the pace allows to read now
    QTimer m_paceTimer;
    QElapsedTimer m_paceClock;
    bool m_remoteClosed = false;
};

} // namespace norvik::regist::apsim
