/*
 * Serves fleet metrics in the Prometheus text format over a small TCP server. Each connection gets
 * one hand-parsed request, and only a GET or HEAD of /metrics is answered with render(). render
 * reads the registry's APs and the watch fresh on every scrape. The only state kept between
 * scrapes is the outcome counters, which grow as each job that started after construction
 * finishes. The number of open connections is capped, and each connection is aborted if its
 * deadline passes.
 */
#include "core/fleetmetrics.h"

#include "common/timings.h"
#include "core/ap.h"
#include "core/controller.h"
#include "core/historytypes.h"
#include "core/operationhistory.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace norvik::regist {

namespace {

// The Prometheus text media type, sent only with 200 answers; error answers are plain text.
const QByteArray ContentType = "text/plain; version=0.0.4; charset=utf-8";

// Gives the reason phrase of the status line; any status not listed gets "Error".
QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 431:
        return "Request Header Fields Too Large";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}

// How an AP ended in a job, with the history's keys.
QString outcomeKeyOf(const Job &job, MAC mac)
{
    // Queued and Sent fall through to Pending: the AP was still waiting when the job finished.
    switch (job.state(mac)) {
    case Job::Answered:
        // An answered AP's job result maps onto the history outcome by a value cast.
        return OperationHistory::outcomeKey(HistoryOutcome(job.result(mac)));
    case Job::TimedOut:
        return OperationHistory::outcomeKey(HistoryOutcome::Timeout);
    case Job::NotSent:
        return OperationHistory::outcomeKey(HistoryOutcome::NotSent);
    case Job::NotAwaited:
        return OperationHistory::outcomeKey(HistoryOutcome::NotAwaited);
    case Job::Queued:
    case Job::Sent:
        break;
    }
    return OperationHistory::outcomeKey(HistoryOutcome::Pending);
}

// Builds exposition text. family() writes the HELP and TYPE lines and sets the name used by the
// following sample() calls, so every family must come before its samples.
class Exposition
{
public:
    void family(const char *name, const char *type, const char *help)
    {
        m_name = name;
        m_text += "# HELP " + m_name + ' ' + help + "\n# TYPE " + m_name + ' ' + type + '\n';
    }
    // For example, name halvard_ap_clients, labels mac=M and band=5GHz, and value 3 give
    // halvard_ap_clients{mac="M",band="5GHz"} 3. With no labels the line is just the name and the
    // value.
    void sample(const QList<QPair<const char *, QString>> &labels, qint64 value)
    {
        m_text += m_name;
        if (!labels.isEmpty()) {
            m_text += '{';
            for (int i = 0; i < labels.size(); ++i) {
                if (i > 0)
                    m_text += ',';
                m_text += labels.at(i).first;
                m_text += "=\"";
                m_text += FleetMetrics::escapeLabelValue(labels.at(i).second).toUtf8();
                m_text += '"';
            }
            m_text += '}';
        }
        m_text += ' ' + QByteArray::number(value) + '\n';
    }
    QByteArray text() const { return m_text; }

private:
    QByteArray m_name;
    QByteArray m_text;
};

} // namespace

FleetMetrics::FleetMetrics(Controller *controller, QObject *parent)
    : QObject(parent), m_controller(controller), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FleetMetrics::onNewConnection);
    // Follows every job started from now on; requests are only served after listen().
    connect(controller->jobs(), &JobBook::jobStarted, this, &FleetMetrics::followJob);
}

FleetMetrics::~FleetMetrics() = default;

// error must be non-null; it is written only on failure.
bool FleetMetrics::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_server->listen(address, port))
        return true;
    *error = tr("The metrics cannot listen on %1 port %2: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(m_server->errorString());
    return false;
}

quint16 FleetMetrics::port() const
{
    return m_server->serverPort();
}

QHostAddress FleetMetrics::address() const
{
    return m_server->serverAddress();
}

bool FleetMetrics::parseListenAddress(const QString &text, QHostAddress *address, quint16 *port)
{
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    const QString portText = colon < 0 ? text : text.mid(colon + 1);
    bool ok = false;
    const uint value = portText.toUInt(&ok);
    if (!ok || value == 0 || value > 65535)
        return false;
    QHostAddress parsed(QHostAddress::LocalHost);
    if (colon >= 0) {
        QString host = text.left(colon);
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        if (!parsed.setAddress(host))
            return false;
    }
    *address = parsed;
    *port = quint16(value);
    return true;
}

// Escapes backslash, double quote and newline with a backslash, as label values in this format
// require; every other character is kept.
QString FleetMetrics::escapeLabelValue(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            escaped += QLatin1String("\\\\");
        else if (c == QLatin1Char('"'))
            escaped += QLatin1String("\\\"");
        else if (c == QLatin1Char('\n'))
            escaped += QLatin1String("\\n");
        else
            escaped += c;
    }
    return escaped;
}

void FleetMetrics::followJob(const JobPointer &job)
{
    // Counted once the job has ended: every AP is in its final state then.
    const Job *j = job.data();
    // j is captured raw. The connection has j as sender, so Qt removes it when the job object is
    // destroyed and the slot never sees a dangling j.
    connect(j, &Job::finished, this, [this, j] {
        const QString kind = OperationHistory::kindKey(j->kind());
        const QList<MAC> targets = j->targets();
        // Each target adds one to the counter of its (kind, outcome) pair; the counters only grow,
        // as counter metrics must.
        for (const MAC mac : targets)
            ++m_outcomes[qMakePair(kind, outcomeKeyOf(*j, mac))];
    });
}

QByteArray FleetMetrics::render() const
{
    // The map is read once per scrape, so every family lists the same APs.
    const APMap aps = m_controller->registry()->apMap();
    const FleetWatch *watch = m_controller->watch();
    Exposition out;
    out.family("halvard_ap_up", "gauge",
               "Whether the AP answers the watch's discovery rounds (1) or is down (0).");
    for (const APPointer &ap : aps)
        out.sample({ { "mac", macToString(ap->mac()) } }, ap->presence().isAnswering() ? 1 : 0);
    out.family("halvard_ap_info", "gauge", "The AP's name, address, model and firmware; always 1.");
    for (const APPointer &ap : aps) {
        const APInfo info = ap->info();
        out.sample({ { "mac", macToString(ap->mac()) },
                     { "name", info.APName },
                     { "ip", info.Ipaddr },
                     { "model", info.YPID },
                     { "firmware", info.fmVersion } },
                   1);
    }
    out.family("halvard_ap_clients", "gauge", "Clients associated with the AP, per band.");
    for (const APPointer &ap : aps) {
        const APInfo info = ap->info();
        // A band's sample appears only when the AP has that radio.
        if (info.has2g)
            out.sample({ { "mac", macToString(ap->mac()) }, { "band", QStringLiteral("2.4GHz") } },
                       info.StaNum2g);
        if (info.has5g)
            out.sample({ { "mac", macToString(ap->mac()) }, { "band", QStringLiteral("5GHz") } },
                       info.StaNum5g);
    }
    out.family("halvard_ap_last_seen_seconds", "gauge",
               "When the AP last answered a scan or a round, in Unix seconds.");
    for (const APPointer &ap : aps) {
        const QDateTime seen = ap->presence().lastSeen;
        // An AP never seen has no sample rather than a zero.
        if (seen.isValid())
            out.sample({ { "mac", macToString(ap->mac()) } }, seen.toSecsSinceEpoch());
    }
    out.family("halvard_ap_maintenance", "gauge",
               "Whether the AP is under maintenance: its transitions raise no alert.");
    for (const APPointer &ap : aps)
        out.sample({ { "mac", macToString(ap->mac()) } }, watch->isUnderMaintenance(*ap) ? 1 : 0);
    out.family("halvard_watch_rounds_total", "counter", "Discovery rounds the watch completed.");
    out.sample({}, watch->roundsCompleted());
    out.family("halvard_operation_ap_outcomes_total", "counter",
               "APs of ended operations, by the operation's kind and how the AP ended.");
    for (auto it = m_outcomes.cbegin(); it != m_outcomes.cend(); ++it)
        out.sample({ { "kind", it.key().first }, { "outcome", it.key().second } }, it.value());
    return out.text();
}

// Drains every pending connection. Once MaxClients are open, each further one is aborted at once
// and never counted.
void FleetMetrics::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_clients >= MaxClients) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_clients;
        // The deadline is a child of the socket, so it is deleted with the socket; when it fires,
        // it aborts the socket.
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, &QTcpSocket::abort);
        deadline->start(timings().metricsRequestMs);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // The slot count is only freed on disconnect, which is why a slow client holds its slot
        // until its deadline aborts it.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            --m_clients;
            socket->deleteLater();
        });
    }
}

void FleetMetrics::onReadyRead(QTcpSocket *socket)
{
    // After the answer, further data is read and discarded so it does not pile up in the buffer.
    if (socket->property("halvard.answered").toBool()) {
        socket->readAll(); // one request per connection: the rest is ignored
        return;
    }
    // peek leaves the bytes buffered until a whole head has arrived, so a request split over
    // several packets is parsed once complete. One byte past the limit tells an over-long head
    // apart from a full one.
    const QByteArray head = socket->peek(MaxRequestBytes + 1);
    int end = head.indexOf("\r\n\r\n");
    // A bare blank line (LF LF) is also accepted as the end of the head.
    if (end < 0)
        end = head.indexOf("\n\n");
    if (end < 0) {
        if (head.size() > MaxRequestBytes)
            respond(socket, 431, QByteArray(), true);
        return;
    }
    socket->readAll();
    // The request line is the first line; trimmed drops its CR.
    const QByteArray requestLine = head.left(head.indexOf('\n')).trimmed();
    const QList<QByteArray> parts = requestLine.split(' ');
    // For example, "GET /metrics HTTP/1.1" splits into exactly three parts.
    if (parts.size() != 3 || !parts.at(1).startsWith('/') || !parts.at(2).startsWith("HTTP/")) {
        respond(socket, 400, QByteArray(), true);
        return;
    }
    // Any version outside 1.x, such as HTTP/2 or HTTP/0.9, gets 505.
    if (!parts.at(2).startsWith("HTTP/1.")) {
        respond(socket, 505, QByteArray(), true);
        return;
    }
    const QByteArray &method = parts.at(0);
    if (method != "GET" && method != "HEAD") {
        respond(socket, 405, QByteArray(), true);
        return;
    }
    // The query string is ignored, so "/metrics?x=1" is served as well.
    const QByteArray path = parts.at(1).split('?').first();
    if (path != "/metrics") {
        // A HEAD request gets only the headers; errors raised before the method is known always
        // carry a body.
        respond(socket, 404, QByteArray(), method == "GET");
        return;
    }
    respond(socket, 200, render(), method == "GET");
}

// An error body is the reason phrase plus a newline; for example, "Not Found\n" gives
// Content-Length 10, which is sent even for HEAD, where the body is left out. The socket is marked
// answered before writing, so later reads only drain, and disconnectFromHost closes once pending
// data is written.
void FleetMetrics::respond(QTcpSocket *socket, int status, const QByteArray &body, bool withBody)
{
    const QByteArray content = status == 200 ? body : reason(status) + '\n';
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    response += "Content-Type: " + (status == 200 ? ContentType : "text/plain; charset=utf-8")
            + "\r\n";
    response += "Content-Length: " + QByteArray::number(content.size()) + "\r\n";
    if (status == 405)
        response += "Allow: GET, HEAD\r\n";
    response += "Connection: close\r\n\r\n";
    if (withBody)
        response += content;
    socket->setProperty("halvard.answered", true);
    socket->write(response);
    socket->disconnectFromHost();
}

} // namespace norvik::regist
