/*
 * Tests AgentConfig::load on an INI file that the test writes with chosen permissions. Complete is
 * a valid configuration; its %CA% marker is replaced by the path of a CA file made in the same
 * temporary directory, and each refuses row breaks exactly one thing. load either returns true and
 * fills every field, or returns false with an error that names the reason, leaves the config
 * unchanged and contains no password from the file.
 */
#include "tools/halvard-agent/agentconfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvik::regist::agent;

namespace {

// Has no prefix key; loads adds one to check that an optional key is read.
const QByteArray Complete = "[broker]\n"
                            "host=broker.example\n"
                            "port=8883\n"
                            "ca=%CA%\n"
                            "user=site-north\n"
                            "password=pw-north\n"
                            "[site]\n"
                            "name=north\n"
                            "management-password=s3cret\n";

// A CA file that exists, in dir.
QString caFile(const QTemporaryDir &dir)
{
    // Only the file's existence matters here, so its contents need not be a certificate.
    const QString path = dir.filePath(QStringLiteral("ca.crt"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("not checked here\n");
    return path;
}

// Mode 600: the owner can read and write, nobody else can do anything.
constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

// Needed so that Permissions can serve as a QTest data column.
Q_DECLARE_METATYPE(QFileDevice::Permissions)

// The agent's configuration holds the broker password and the management password: it is read
// only from a file its owner alone can read, and only when it names everything the agent needs.
class TestAgentConfig : public QObject
{
    Q_OBJECT

private slots:
    void loads();
    void refuses_data();
    void refuses();
};

void TestAgentConfig::loads()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("agent.ini"));
    const QString ca = caFile(dir);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Inserts the prefix right after the password line, inside [broker].
    file.write(QByteArray(Complete)
                       .replace("password=pw-north\n", "password=pw-north\nprefix=acme/halvard\n")
                       .replace("%CA%", ca.toUtf8()));
    file.close();
    QVERIFY(file.setPermissions(OwnerOnly));

    AgentConfig config;
    QString error;
    QVERIFY2(AgentConfig::load(path, &config, &error), qPrintable(error));
    QCOMPARE(config.brokerHost, QStringLiteral("broker.example"));
    QCOMPARE(config.brokerPort, quint16(8883));
    QCOMPARE(config.caFile, ca);
    QCOMPARE(config.user, QStringLiteral("site-north"));
    QCOMPARE(config.brokerPassword, QStringLiteral("pw-north"));
    QCOMPARE(config.site, QStringLiteral("north"));
    QCOMPARE(config.managementPassword, QStringLiteral("s3cret"));
    QCOMPARE(config.prefix, QStringLiteral("acme/halvard"));
}

void TestAgentConfig::refuses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QFileDevice::Permissions>("permissions");
    QTest::addColumn<QString>("reason"); // a part of the message

    // A single read bit for the group or for others is enough to refuse, and the message points to
    // chmod 600.
    const QFileDevice::Permissions groupReads = OwnerOnly | QFileDevice::ReadGroup;
    const QFileDevice::Permissions othersRead = OwnerOnly | QFileDevice::ReadOther;
    QTest::newRow("readable by the group") << Complete << groupReads << "chmod 600";
    QTest::newRow("readable by others") << Complete << othersRead << "chmod 600";
    QTest::newRow("no CA") << QByteArray(Complete).replace("ca=%CA%\n", "") << OwnerOnly
                           << "broker/ca";
    QTest::newRow("no management password")
            << QByteArray(Complete).replace("management-password=s3cret\n", "") << OwnerOnly
            << "site/management-password";
    QTest::newRow("site name with a slash")
            << QByteArray(Complete).replace("name=north", "name=north/+") << OwnerOnly
            << "site name";
    QTest::newRow("port out of range")
            << QByteArray(Complete).replace("port=8883", "port=70000") << OwnerOnly << "port";
    // Adds a certificate under [broker] but no key, which must be refused because the key is
    // missing.
    QTest::newRow("certificate without its key") << Complete + "[broker]\ncertificate=%CA%\n"
                                                 << OwnerOnly << "broker/key";
    // The CA path is written literally, without the marker, and the error must name that missing
    // path.
    QTest::newRow("CA file missing")
            << QByteArray(Complete).replace("ca=%CA%", "ca=/nonexistent/ca.crt") << OwnerOnly
            << "/nonexistent/ca.crt";
}

void TestAgentConfig::refuses()
{
    QFETCH(QByteArray, text);
    QFETCH(QFileDevice::Permissions, permissions);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("agent.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(text).replace("%CA%", caFile(dir).toUtf8()));
    file.close();
    QVERIFY(file.setPermissions(permissions));

    AgentConfig config;
    // A marker value that proves a refused load does not partly fill the config.
    config.site = QStringLiteral("untouched");
    QString error;
    QVERIFY(!AgentConfig::load(path, &config, &error));
    // The reason is only part of the message, so a check for contains is enough.
    QVERIFY2(error.contains(reason), qPrintable(error));
    QCOMPARE(config.site, QStringLiteral("untouched"));
    // The refusal names the file, never a secret from it.
    QVERIFY(!error.contains(QLatin1String("s3cret")) && !error.contains(QLatin1String("pw-north")));
}

QTEST_GUILESS_MAIN(TestAgentConfig)
#include "tst_agentconfig.moc"
