#pragma once

#include <QList>
#include <QNetworkInterface>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;

namespace norvik::regist {

// Watches the host's network interfaces and keeps one candidate (running, multicast-capable, not
// loopback) as the current interface. Interfaces are told apart by hardware address only.
class NetworkInterfacesManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(NetworkInterfacesManager)

public:
    // One interface as the decisions see it. The default lister fills it from the interface
    // itself; tests build entries with the flags and hardware addresses they need.
    struct Entry
    {
        QNetworkInterface networkInterface;
        QString hardwareAddress;
        QNetworkInterface::InterfaceFlags flags;

        static Entry fromInterface(const QNetworkInterface &networkInterface);
    };
    using InterfaceLister = std::function<QList<Entry>()>;

    // Lists the host's interfaces through QNetworkInterface::allInterfaces().
    explicit NetworkInterfacesManager(QObject *parent = nullptr);
    NetworkInterfacesManager(InterfaceLister lister, QObject *parent = nullptr);

    QNetworkInterface currentInterface() const;
    QString currentHardwareAddress() const;
    // Candidates right now (the list is built afresh).
    int candidateCount() const;
    // The guard before anything goes on the network: exactly one usable adapter. False with the
    // translated message for the operator in *error (no adapter, or two or more).
    bool checkSingleAdapter(QString *error) const;

    static bool isCandidate(QNetworkInterface::InterfaceFlags flags);

    // The address pair the controller works with: the first IPv4 entry of the interface, or two
    // null addresses when it has none.
    static bool ipv4AddressOf(const QNetworkInterface &networkInterface, QHostAddress *address,
                              QHostAddress *netmask);

    // One poll step (the timer calls it every interface poll period).
    void checkInterfaces();

signals:
    void currentNetworkInterfaceChanged(QNetworkInterface networkInterface);

private:
    QList<Entry> candidates() const;

    InterfaceLister m_lister;
    Entry m_current; // hardwareAddress empty and networkInterface invalid when there is none
    bool m_hasCurrent = false;
    QTimer *m_timer = nullptr;
};

} // namespace norvik::regist
