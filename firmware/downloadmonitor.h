#pragma once

#include <QBasicTimer>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace norvik::regist {

// One firmware download as the local web server reports it.
struct DownloadProgress
{
    enum State { Running, Finished, Aborted };

    quint64 id = 0; // the server's own number, unique while it runs
    QString address; // the client's IPv4 address
    QString file; // the firmware file name
    qint64 sent = 0; // bytes handed to the connection so far
    qint64 total = 0; // bytes this answer carries
    State state = Running;
    qint64 startedMs
            = 0; // when it began, milliseconds since the epoch (the server's clock: this PC's)

    bool operator==(const DownloadProgress &other) const;
};

// Reads the web server's download status from its loopback listener at a steady pace while
// started. A server without the listener (or not running) gives no reading, and nothing fails.
class DownloadMonitor final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(DownloadMonitor)

public:
    explicit DownloadMonitor(quint16 port, QObject *parent = nullptr);
    ~DownloadMonitor() override;

    // Looks every upgradeDownloadPollMs, the first time at once.
    void start();
    void stop();
    bool isActive() const { return m_timer.isActive(); }

    // The server's JSON answer read; ok false when it is not one.
    static QList<DownloadProgress> parse(const QByteArray &json, bool *ok);

signals:
    void downloadsRead(const QList<norvik::regist::DownloadProgress> &downloads);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void poll();

    quint16 m_port;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QBasicTimer m_timer;
};

} // namespace norvik::regist

Q_DECLARE_METATYPE(norvik::regist::DownloadProgress)
