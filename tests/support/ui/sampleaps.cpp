/*
 * Builds APInfo values that UI tests hand to the window and the settings panel, plus a helper that
 * turns literal lists into QStringList.
 */
#include "support/ui/sampleaps.h"

namespace norvik::regist::test {

APInfo dualBandAp()
{
    APInfo ap;
    ap.APName = QStringLiteral("AP-1");
    ap.Ipaddr = QStringLiteral("192.168.1.20");
    ap.mac = 0x001A2B3C4D5EULL;
    ap.password = QStringLiteral("admin");
    ap.Mask = QStringLiteral("255.255.255.0");
    ap.Gateway = QStringLiteral("192.168.1.1");
    ap.Dns1 = QStringLiteral("192.168.1.1");
    ap.has2g = ap.has5g = true;
    ap.Ssid2g = QStringLiteral("office");
    ap.Ssid5g = QStringLiteral("office-5g");
    ap.WlanKey2g = QStringLiteral("secret12");
    ap.WlanKey5g = QStringLiteral("secret55");
    ap.hasChannel2g = ap.hasChannel5g = true;
    ap.Channel2g = 6;
    ap.Channel5g = 36;
    ap.isVersion2 = true;
    return ap;
}

APInfo listedAp(MAC mac, const QString &name, const QString &password, bool version2)
{
    // The last octet is the MAC's low byte in decimal, so a MAC ending in byte 0x0a gives
    // 127.0.0.10.
    APInfo info(QStringLiteral("127.0.0.%1").arg(mac & 0xff), mac, version2);
    info.APName = name;
    info.password = password;
    info.kind = version2 ? 23 : 16;
    info.has2g = true;
    info.Channel2g = 6;
    info.softModel = QStringLiteral("NX300");
    info.fmVersion = QStringLiteral("2.4.1");
    info.Svn = 5;
    return info;
}

QStringList names(std::initializer_list<const char *> items)
{
    QStringList result;
    for (const char *item : items)
        result << QString::fromLatin1(item);
    return result;
}

} // namespace norvik::regist::test
