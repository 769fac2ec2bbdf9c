#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace norvik::regist::test {

// One HTTP/1.1 request as the fixture received it.
struct RecordedRequest
{
    QByteArray method;
    QByteArray target;
    QByteArray version;
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QByteArray body;

    // Value of the first header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray &name) const;
};

// A small HTTP server on 127.0.0.1 for client tests: records every request and answers each with
// the configured status and body, at once, late, or never.
class HttpFixture final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(HttpFixture)

public:
    enum class Answer {
        AtOnce,
        Late, // after the configured delay
        Never, // the connection stays open without a reply
    };

    explicit HttpFixture(QObject *parent = nullptr);
    ~HttpFixture() override;

    bool listen(QString *error);
    quint16 port() const { return m_server.serverPort(); }
    // "127.0.0.1:<port>", the form a client's host text takes.
    QString hostText() const;

    void setReply(const QByteArray &body, int status = 200,
                  const QByteArray &contentType = QByteArrayLiteral("application/json"));
    void setAnswer(Answer answer, int delayMs = 0);

    QList<RecordedRequest> requests() const { return m_requests; }
    int answersSent() const { return m_answersSent; }

    // A loopback port on which nobody listens (taken and released at once).
    static quint16 unusedPort();

signals:
    void requestReceived();
    void answerSent();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<RecordedRequest> m_requests;
    QByteArray m_body;
    QByteArray m_contentType;
    int m_status = 200;
    Answer m_answer = Answer::AtOnce;
    int m_delayMs = 0;
    int m_answersSent = 0;
};

} // namespace norvik::regist::test
