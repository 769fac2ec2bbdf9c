/*
 * Polls the local web server's download status over HTTP and publishes each answer it can read.
 * start runs poll once at once and then from timerEvent at a steady pace. stop only halts the
 * timer, so a request already sent still completes. poll keeps its reply in m_reply, so at most
 * one request is outstanding. The finished handler passes the body to the static parse and emits
 * downloadsRead only when parse sets ok; failures are only logged.
 */
#include "firmware/downloadmonitor.h"

#include "common/timings.h"
#include "firmware/firmwarelog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimerEvent>
#include <QUrl>

namespace norvik::regist {

bool DownloadProgress::operator==(const DownloadProgress &other) const
{
    return id == other.id && address == other.address && file == other.file && sent == other.sent
            && total == other.total && state == other.state && startedMs == other.startedMs;
}

DownloadMonitor::DownloadMonitor(quint16 port, QObject *parent)
    : QObject(parent), m_port(port), m_network(new QNetworkAccessManager(this))
{
    // Registration lets both types travel through queued signal connections and QVariant.
    qRegisterMetaType<DownloadProgress>();
    qRegisterMetaType<QList<DownloadProgress>>();
}

DownloadMonitor::~DownloadMonitor()
{
    if (m_reply)
        m_reply->abort();
}

void DownloadMonitor::start()
{
    // A second start keeps the running pace instead of restarting the interval.
    if (m_timer.isActive())
        return;
    m_timer.start(timings().upgradeDownloadPollMs, this);
    poll();
}

void DownloadMonitor::stop()
{
    m_timer.stop();
}

void DownloadMonitor::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer.timerId())
        poll();
    else
        QObject::timerEvent(event);
}

void DownloadMonitor::poll()
{
    // A look still on its way: the next one waits for it.
    if (m_reply)
        return;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/downloads").arg(m_port)));
    // Redirects are not followed, so only the listener itself answers.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Twice the poll interval, never below 1000 ms: 200 ms gives 1000, 2000 ms gives 4000. Since
    // poll skips while a reply is pending, this bounds how long a hung request stalls polling.
    request.setTransferTimeout(qMax(1000, timings().upgradeDownloadPollMs * 2));
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Deletion is deferred on every path; once it runs the QPointer m_reply turns null and the
        // next poll can go out.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            qCDebug(lcFirmware) << "download status:" << reply->errorString();
            return;
        }
        bool ok = false;
        const QList<DownloadProgress> downloads = parse(reply->readAll(), &ok);
        if (ok)
            emit downloadsRead(downloads);
        else
            qCDebug(lcFirmware) << "download status: not a status answer";
    });
}

QList<DownloadProgress> DownloadMonitor::parse(const QByteArray &json, bool *ok)
{
    QList<DownloadProgress> downloads;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // ok is true only when the top level is an object whose downloads value is an array. Malformed
    // JSON gives a null document, an empty object and ok false.
    const QJsonValue list = document.object().value(QStringLiteral("downloads"));
    *ok = list.isArray();
    const QJsonArray entries = list.toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        DownloadProgress download;
        download.id = quint64(entry.value(QStringLiteral("id")).toDouble());
        download.address = entry.value(QStringLiteral("address")).toString();
        download.file = entry.value(QStringLiteral("file")).toString();
        download.sent = qint64(entry.value(QStringLiteral("sent")).toDouble());
        download.total = qint64(entry.value(QStringLiteral("total")).toDouble());
        download.startedMs = qint64(entry.value(QStringLiteral("started")).toDouble());
        const QString state = entry.value(QStringLiteral("state")).toString();
        // A missing or unknown state counts as Running; missing numbers read as 0.
        download.state = state == QLatin1String("finished") ? DownloadProgress::Finished
                : state == QLatin1String("aborted")         ? DownloadProgress::Aborted
                                                            : DownloadProgress::Running;
        // Dropped entries leave ok true, so an answer whose entries are all dropped still emits an
        // empty list.
        if (download.address.isEmpty() || download.file.isEmpty() || download.total < 0)
            continue;
        downloads.append(download);
    }
    return downloads;
}

} // namespace norvik::regist
