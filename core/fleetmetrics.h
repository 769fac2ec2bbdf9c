#pragma once

#include "protocol/apenums.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSharedPointer>
#include <QString>

class QTcpServer;
class QTcpSocket;

namespace norvik::regist {

class Controller;

// The fleet as Prometheus scrapes it: GET /metrics on a small HTTP/1.1 server answers with the
// text exposition format (per AP: up, clients per band, last seen, identity and firmware as
// labels; per operation kind: how its APs ended). One request per connection; anything else
// than GET or HEAD of /metrics gets an error status, and a client that does not finish its
// request in time is dropped.
class FleetMetrics final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FleetMetrics)

public:
    static constexpr int MaxRequestBytes = 8192;
    static constexpr int MaxClients = 16;

    // Reads controller's list and follows its jobs; controller must outlive this.
    explicit FleetMetrics(Controller *controller, QObject *parent = nullptr);
    ~FleetMetrics() override;

    // Listens on address:port (port 0: any free one). False with the reason in *error.
    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const;
    QHostAddress address() const;

    // The exposition text as a scrape gets it.
    QByteArray render() const;

    // "[ADDRESS:]PORT": the loopback address when none is named. False for anything else.
    static bool parseListenAddress(const QString &text, QHostAddress *address, quint16 *port);
    // A label value with backslash, double quote and line feed escaped.
    static QString escapeLabelValue(const QString &value);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, int status, const QByteArray &body, bool withBody);
    void followJob(const QSharedPointer<class Job> &job);

    Controller *m_controller = nullptr;
    QTcpServer *m_server = nullptr;
    int m_clients = 0;
    // (kind key, outcome key) -> APs that ended so.
    QMap<QPair<QString, QString>, qint64> m_outcomes;
};

} // namespace norvik::regist
