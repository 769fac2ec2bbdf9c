#pragma once

#include <QString>

namespace norvik::regist::test {

// Moves the calling process into a network namespace of its own whose loopback carries multicast
// (lo up, MULTICAST on, 224.0.0.0/4 routed to lo), so that a test can bind the management ports
// and send to the management groups without touching the host's network or other tests' ports.
// Call it first thing in main(), before any socket exists. Needs root (CAP_NET_ADMIN and
// CAP_SYS_ADMIN) and the ip command; false with the reason otherwise, leaving the process on the
// host's network.
bool enterPrivateLoopbackNetwork(QString *whyNot);

} // namespace norvik::regist::test
