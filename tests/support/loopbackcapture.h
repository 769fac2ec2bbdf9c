#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

namespace norvik::regist::test {

// Sees every UDP/IPv4 datagram that crosses one network interface, in the order the kernel
// carried them, whichever socket sent or received it. Lets a test check the order of requests
// that go to different addresses and ports. Needs CAP_NET_RAW (root, or a private namespace).
class LoopbackCapture final
{
    Q_DISABLE_COPY(LoopbackCapture)

public:
    struct Datagram
    {
        QHostAddress source;
        quint16 sourcePort = 0;
        QHostAddress destination;
        quint16 destinationPort = 0;
        QByteArray payload;
    };

    LoopbackCapture() = default;
    ~LoopbackCapture();

    // Starts capturing on the named interface; false with the reason otherwise.
    bool open(const QString &interfaceName, QString *error);
    // Everything captured since the last call, oldest first (each datagram once).
    QList<Datagram> take();

private:
    int m_fd = -1;
};

} // namespace norvik::regist::test
