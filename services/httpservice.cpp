#include "services/httpservice.h"

#include "common/timings.h"
#include "services/servicedefaults.h"
#include "services/serviceslog.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimerEvent>
#include <QUrl>

namespace norvik::regist {

namespace {

const QLatin1String TopicUrlKey("topicurl");
const QLatin1String SecretKey("cloudac_passwd");

QString topicUrl(ServerType type)
{
    switch (type) {
    case ServerType::Cloud:
        return QStringLiteral("setting/cloudAcBind");
    case ServerType::Gateway:
        return QStringLiteral("setting/setGatewayAcCfg");
    }
    return QString();
}

// The host text comes from the AP's record: it may name an address and a port, never a path,
// query or user, so that it cannot redirect the request elsewhere on the AP. Anything else gives
// an empty URL, which the network manager fails like any unreachable AP.
QUrl serviceUrl(const QString &host)
{
    QUrl url(QStringLiteral("http://") + host, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.path().isEmpty() || url.hasQuery()
        || url.hasFragment() || !url.userInfo().isEmpty())
        return QUrl();
    url.setPath(QLatin1String(servicedefaults::AcServicePath));
    return url;
}

// The request object as it may appear in the debug log: the AC operation password masked.
QByteArray loggable(QJsonObject json)
{
    if (json.contains(SecretKey))
        json.insert(SecretKey, QStringLiteral("******"));
    return QJsonDocument(json).toJson();
}

} // namespace

HttpService::HttpService(QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    registerServiceMetaTypes();
}

HttpService::~HttpService() = default;

void HttpService::request(const QString &host, const AcRegistration &registration)
{
    const ServerType type = registration.server;
    const QJsonObject json = registration.body();
    // A gateway's registration is always reported as one; its cancellation sends no host.
    if (type == ServerType::Cloud) {
        m_interface
                = registration.cancel ? ServiceInterface::Unregister : ServiceInterface::Register;
        m_acHost = registration.host;
    } else {
        m_acHost = registration.cancel ? QString() : registration.host;
    }

    const QUrl url = serviceUrl(host);
    m_pending = true;

    QJsonObject body = json;
    body.insert(TopicUrlKey, topicUrl(type));
    qCDebug(lcServices).noquote() << url.toString() << '\n' << loggable(body);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArray(servicedefaults::AcServiceContentType));
    m_reply = m_manager->post(request, QJsonDocument(body).toJson());

    killReplyTimer();
    m_timer.start(timings().httpAnswerMs, Qt::CoarseTimer, this);
    connect(m_reply.data(), &QNetworkReply::finished, this, &HttpService::onFinishedReply);
}

void HttpService::onFinishedReply()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (reply)
        reply->deleteLater();
    // A reply after the time-out, or one of an earlier request, is not this request's answer.
    if (!m_pending || (reply && reply != m_reply))
        return;
    if (!m_reply) {
        finish(ServiceResult::NoAnswer);
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        qCDebug(lcServices) << "AC service reply error" << m_reply->error()
                            << m_reply->errorString();
        finish(ServiceResult::NoAnswer);
        return;
    }

    finish(readAnswer(m_reply->readAll()));
}

ServiceResult HttpService::readAnswer(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return ServiceResult::NoAnswer;
    const QJsonObject answer = document.object();
    qCDebug(lcServices).noquote() << loggable(answer);
    const QJsonValue success = answer.value(QLatin1String("success"));
    return success.isBool() && success.toBool() ? ServiceResult::Success : ServiceResult::Failed;
}

void HttpService::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    killReplyTimer();
    // The reply is left running; whatever it brings later is ignored.
    if (m_pending)
        finish(ServiceResult::NoAnswer);
}

void HttpService::finish(ServiceResult res)
{
    killReplyTimer();
    m_pending = false;
    emit result(res, m_interface, m_acHost);
}

void HttpService::killReplyTimer()
{
    m_timer.stop();
}

} // namespace norvik::regist
