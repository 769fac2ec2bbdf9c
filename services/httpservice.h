#pragma once

#include "services/acregistration.h"
#include "services/servicetypes.h"

#include <QBasicTimer>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimerEvent;

namespace norvik::regist {

// Registers an AP with an access controller, or cancels the registration, by one HTTP POST of a
// JSON object to the AP's CGI program. One service carries one request and reports it with exactly
// one result(); destroying the service drops a request still running without a result.
class HttpService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(HttpService)

public:
    explicit HttpService(QObject *parent = nullptr);
    ~HttpService() override;

    // Posts the registration's body (plus its "topicurl") to the CGI program of the AP at host
    // (dotted address, optionally followed by ":port").
    void request(const QString &host, const AcRegistration &registration);

    bool isPending() const { return m_pending; }

    // The outcome an answer body stands for: Success or Failed for a JSON object (by its
    // "success"), NoAnswer for anything else.
    static ServiceResult readAnswer(const QByteArray &body);

signals:
    void result(norvik::regist::ServiceResult res, norvik::regist::ServiceInterface iface,
                const QString &acHost);

public slots:
    void onFinishedReply();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void finish(ServiceResult res);
    void killReplyTimer();

    QBasicTimer m_timer;
    bool m_pending = false;
    QNetworkAccessManager *m_manager = nullptr;
    QPointer<QNetworkReply> m_reply;
    ServiceInterface m_interface = ServiceInterface::Register;
    QString m_acHost;
};

} // namespace norvik::regist
