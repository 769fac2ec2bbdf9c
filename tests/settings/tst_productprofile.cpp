/*
 * Tests the single shared ProductProfile, which reads a product INI file and answers with channel
 * lists, edition flags, device defaults, watch and metrics settings and upgrade deadlines, and
 * which also keeps some user choices in user-scope QSettings. Each data row writes its own file
 * through writeProfile and loads it into the same instance, so a row passes only if keys missing
 * from the new file go back to their built-in values and nothing carries over from the previous
 * row. Tests that store user choices first point UserScope at a new temporary directory, so they
 * start with nothing stored and never write to the real user's settings. upgradeDeadlines uses the
 * static readUpgradeTimings and not the instance.
 */
#include "common/timings.h"
#include "protocol/apinfo.h"
#include "settings/productprofile.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace norvik::regist;

class TestProductProfile : public QObject
{
    Q_OBJECT

private slots:
    void channelsAndFlags_data();
    void channelsAndFlags();
    void deviceDefaults_data();
    void deviceDefaults();
    void tableColumnsKeptForTheUser_data();
    void tableColumnsKeptForTheUser();
    void watchAndMetrics_data();
    void watchAndMetrics();
    void watchStateKeptForTheUser();
    void upgradeDeadlines_data();
    void upgradeDeadlines();
    void alertChoiceKeptForTheUser();

private:
    QString writeProfile(const QByteArray &contents);
    // Holds every profile file written during the run; QTemporaryDir deletes it with its contents
    // when the test object is destroyed.
    QTemporaryDir m_dir;
};

// Returns the path of a new, uniquely numbered file in m_dir, so the first call gives info1.ini,
// the next info2.ini, and so on; returns an empty string if the file cannot be opened for writing.
QString TestProductProfile::writeProfile(const QByteArray &contents)
{
    // A fresh name each time: QSettings keeps files it has read in a cache keyed by name, size and
    // modification time.
    static int serial = 0;
    const QString path = m_dir.filePath(QStringLiteral("info%1.ini").arg(++serial));
    // QByteArray() is null and returns a path where no file is ever created, while QByteArray("")
    // is empty but not null and creates an empty file; this difference separates the "no file" row
    // from the "empty file" row.
    if (contents.isNull())
        return path;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(contents);
    return path;
}

using Channels = QList<int>;

void TestProductProfile::channelsAndFlags_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<Channels>("channels2g");
    QTest::addColumn<Channels>("channels5g");
    QTest::addColumn<bool>("englishOnly");
    QTest::addColumn<int>("acMode");
    QTest::addColumn<QString>("copyRight");

    // The full lists expected whenever the profile names no channels; 0 always leads each list.
    const Channels all2g { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 };
    const Channels all5g { 0, 149, 153, 157, 161, 165 };
    QTest::newRow("no file") << QByteArray() << all2g << all5g << false << 0 << QString();
    QTest::newRow("empty file") << QByteArray("") << all2g << all5g << false << 0 << QString();
    // Language=1 selects the English edition, which also narrows both channel lists; any other
    // value, such as 2, leaves the full lists.
    QTest::newRow("english edition")
            << QByteArray("Language=1\n") << Channels { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }
            << Channels { 0, 36, 40, 44, 48, 149, 153, 157, 161, 165 } << true << 0 << QString();
    QTest::newRow("other language value")
            << QByteArray("Language=2\n") << all2g << all5g << false << 0 << QString();
    // QSettings reads the unquoted comma text as a list; the expected {0, 1, 6} shows that the
    // repeated 6 is kept once, the non-number x is dropped, 0 is added and the result is sorted.
    QTest::newRow("repeats and a word dropped")
            << QByteArray("Channel2G=6,1,6,x\n") << Channels { 0, 1, 6 } << all5g << false << 0
            << QString();
    // Traced the same way: 165,36 becomes 36,165 after sorting, with 0 put in front.
    QTest::newRow("165 and 0 added, sorted") << QByteArray("Channel5G=165,36\n") << all2g
                                             << Channels { 0, 36, 165 } << false << 0 << QString();
    QTest::newRow("single channel") << QByteArray("Channel2G=11\n") << Channels { 0, 11 } << all5g
                                    << false << 0 << QString();
    // Unquoted, the value is split at its commas and each part is trimmed, so the profile joins
    // the parts again with bare commas and the blanks after them are lost.
    QTest::newRow("gateway AC, copyright rejoined at its commas")
            << QByteArray("AC_SERVICE=2\nCopyRight=Pellwick, Inc., 2026\n") << all2g << all5g
            << false << 2 << QStringLiteral("Pellwick,Inc.,2026");
    // Quoting makes QSettings read one string, so the blanks stay as written.
    QTest::newRow("quoted copyright keeps its blanks")
            << QByteArray("AC_SERVICE=1\nCopyRight=\"Pellwick, Inc., 2026\"\n") << all2g << all5g
            << false << 1 << QStringLiteral("Pellwick, Inc., 2026");
}

void TestProductProfile::channelsAndFlags()
{
    QFETCH(QByteArray, ini);
    QFETCH(Channels, channels2g);
    QFETCH(Channels, channels5g);
    QFETCH(bool, englishOnly);
    QFETCH(int, acMode);
    QFETCH(QString, copyRight);

    ProductProfile &profile = ProductProfile::instance();
    profile.loadFile(writeProfile(ini));
    QCOMPARE(profile.channels2g(), channels2g);
    QCOMPARE(profile.channels5g(), channels5g);
    QCOMPARE(profile.isEnglishOnly(), englishOnly);
    QCOMPARE(profile.acServiceMode(), acMode);
    QCOMPARE(profile.copyRight(), copyRight);
}

// The rows run in order against one instance, so "built-in again" only proves the fallback because
// the row before it set every key.
void TestProductProfile::deviceDefaults_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("acHost");
    QTest::addColumn<int>("repeats");

    QTest::newRow("built-in") << QByteArray("Language=0\n") << QStringLiteral("vodez")
                              << QStringLiteral("ac.norvik.example") << 0;
    QTest::newRow("product values")
            << QByteArray("ManagementPassword=s3cret\nAcHost=ac.example.org\nDiscoveryRepeats=2\n")
            << QStringLiteral("s3cret") << QStringLiteral("ac.example.org") << 2;
    // A later profile without the keys brings the built-in values back.
    QTest::newRow("built-in again") << QByteArray("") << QStringLiteral("vodez")
                                    << QStringLiteral("ac.norvik.example") << 0;
    // Empty strings count as missing and bring back the built-in values; a negative repeat count
    // ends up as 0.
    QTest::newRow("empty values, negative repeats")
            << QByteArray("ManagementPassword=\nAcHost=\nDiscoveryRepeats=-3\n")
            << QStringLiteral("vodez") << QStringLiteral("ac.norvik.example") << 0;
}

void TestProductProfile::deviceDefaults()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, password);
    QFETCH(QString, acHost);
    QFETCH(int, repeats);

    ProductProfile &profile = ProductProfile::instance();
    profile.loadFile(writeProfile(ini));
    QCOMPARE(profile.managementPassword(), password);
    QCOMPARE(profile.acHost(), acHost);
    QCOMPARE(profile.discoveryRepeats(), repeats);
    // The records and requests built from now on use the profile's values.
    const APInfo fresh;
    // A default-constructed APInfo takes its password and AC host from the profile loaded last.
    QCOMPARE(fresh.password, password);
    QCOMPARE(fresh.acHost, acHost);
}

void TestProductProfile::tableColumnsKeptForTheUser_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing anywhere") << QByteArray("Language=0\n") << QString() << QString();
    QTest::newRow("the product's layout")
            << QByteArray("TableColumns=\"name:120,ip:100,!mac:90\"\n") << QString()
            << QStringLiteral("name:120,ip:100,!mac:90");
    QTest::newRow("the user's over the product's")
            << QByteArray("TableColumns=\"name:120,ip:100,!mac:90\"\n")
            << QStringLiteral("ip:80,name:200,mac:90") << QStringLiteral("ip:80,name:200,mac:90");
    // An empty saved layout forgets the user's choice, so the product's layout shows again.
    QTest::newRow("forgotten: the product's again")
            << QByteArray("TableColumns=\"name:120,ip:100,!mac:90\"\n") << QStringLiteral("")
            << QStringLiteral("name:120,ip:100,!mac:90");
    QTest::newRow("the user's alone")
            << QByteArray("Language=0\n") << QStringLiteral("!ip:80,name:200")
            << QStringLiteral("!ip:80,name:200");
}

void TestProductProfile::tableColumnsKeptForTheUser()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, saved);
    QFETCH(QString, expected);

    // Each row gets its own user directory, so no row sees a layout that an earlier row saved.
    QTemporaryDir userDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userDir.path());
    ProductProfile &profile = ProductProfile::instance();
    profile.loadFile(writeProfile(ini));
    // A null saved value means the user never chose. Otherwise a throwaway layout is stored first,
    // so the row also shows that a later save replaces an earlier one and that an empty save
    // clears one that was stored.
    if (!saved.isNull()) {
        profile.setTableColumns(QStringLiteral("ip:1"));
        profile.setTableColumns(saved);
    }
    QCOMPARE(profile.tableColumns(), expected);
    // Kept across a restart: read again from the files.
    profile.loadFile(writeProfile(ini));
    QCOMPARE(profile.tableColumns(), expected);
    // isEmpty skips both the null row and the empty-string row; only a real layout is looked up in
    // the user settings.
    if (!saved.isEmpty()) {
        // In the user's settings, not in the profile beside the program.
        QSettings fresh(QStringLiteral("Pellwick"), QStringLiteral("Halvard"));
        QCOMPARE(fresh.value(QStringLiteral("tableColumns")).toString(), saved);
    }
}

void TestProductProfile::watchAndMetrics_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("downAfter");
    QTest::addColumn<bool>("metrics");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");

    QTest::newRow("defaults: metrics off, on loopback")
            << QByteArray("Language=0\n") << 0 << 3 << false << QStringLiteral("127.0.0.1") << 9464;
    QTest::newRow("product values")
            << QByteArray("WatchInterval=120\nWatchDownAfter=5\nMetrics=1\nMetricsPort=9100\n")
            << 120 << 5 << true << QStringLiteral("127.0.0.1") << 9100;
    // The metrics address changes only when MetricsAddress is given; otherwise it stays on
    // loopback.
    QTest::newRow("another address only when named")
            << QByteArray("Metrics=1\nMetricsAddress=0.0.0.0\n") << 0 << 3 << true
            << QStringLiteral("0.0.0.0") << 9464;
    // Out-of-range values are traced case by case: an interval of -5 becomes 0, a down-after count
    // of 0 becomes 1, port 70000 falls back to 9464, and Metrics=2 leaves metrics off.
    QTest::newRow("values out of range")
            << QByteArray("WatchInterval=-5\nWatchDownAfter=0\nMetricsPort=70000\nMetrics=2\n") << 0
            << 1 << false << QStringLiteral("127.0.0.1") << 9464;
}

void TestProductProfile::watchAndMetrics()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, interval);
    QFETCH(int, downAfter);
    QFETCH(bool, metrics);
    QFETCH(QString, address);
    QFETCH(int, port);

    ProductProfile &profile = ProductProfile::instance();
    profile.loadFile(writeProfile(ini));
    QCOMPARE(profile.watchIntervalSeconds(), interval);
    QCOMPARE(profile.watchDownAfter(), downAfter);
    QCOMPARE(profile.isMetricsEnabled(), metrics);
    QCOMPARE(profile.metricsAddress(), address);
    // Cast to int so that it compares with the int column.
    QCOMPARE(int(profile.metricsPort()), port);
}

void TestProductProfile::watchStateKeptForTheUser()
{
    QTemporaryDir userDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userDir.path());
    ProductProfile &profile = ProductProfile::instance();
    QVERIFY(!profile.isWatchOn());
    QVERIFY(profile.maintenanceMacs().isEmpty());
    const QStringList macs { QStringLiteral("00:1A:2B:3C:4D:5E"),
                             QStringLiteral("00:1A:2B:3C:4D:5F") };
    // The choices are set before loadFile so the test can show that loading a profile does not
    // reset them.
    profile.setWatchOn(true);
    profile.setMaintenanceMacs(macs);
    profile.loadFile(writeProfile(QByteArray("WatchInterval=90\n")));
    QVERIFY(profile.isWatchOn());
    QCOMPARE(profile.maintenanceMacs(), macs);
    QSettings fresh(QStringLiteral("Pellwick"), QStringLiteral("Halvard"));
    QCOMPARE(fresh.value(QStringLiteral("maintenance")).toStringList(), macs);

    // Turning both off again must read back as off and empty.
    profile.setWatchOn(false);
    profile.setMaintenanceMacs({});
    QVERIFY(!profile.isWatchOn());
    QVERIFY(profile.maintenanceMacs().isEmpty());
}

void TestProductProfile::upgradeDeadlines_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("startMs");
    QTest::addColumn<int>("rebootMs");
    QTest::addColumn<int>("probeMs");

    // A default Timings supplies the expected values for rows that set no usable key.
    const Timings product;
    QTest::newRow("no keys") << QByteArray("Language=0\n") << product.upgradeStartMs
                             << product.upgradeRebootMs << product.upgradeProbeMs;
    // The seconds are multiplied by 1000, so 45 becomes 45000 ms and 600 becomes 600000 ms.
    QTest::newRow("seconds become milliseconds") << QByteArray(
            "UpgradeStartSeconds=45\nUpgradeRebootSeconds=600\nUpgradeProbeSeconds=2\n")
                                                 << 45000 << 600000 << 2000;
    // 0, -5 and the text "soon" are rejected. 999999999 seconds would be 999999999000 ms, far
    // beyond the int maximum of 2147483647, so the verify deadline stays at its default (checked
    // below).
    QTest::newRow("zero, negative, text and too long are ignored")
            << QByteArray(
                       "UpgradeStartSeconds=0\nUpgradeRebootSeconds=-5\nUpgradeProbeSeconds=soon\n"
                       "UpgradeVerifySeconds=999999999\n")
            << product.upgradeStartMs << product.upgradeRebootMs << product.upgradeProbeMs;
}

void TestProductProfile::upgradeDeadlines()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, startMs);
    QFETCH(int, rebootMs);
    QFETCH(int, probeMs);

    Timings read;
    // Fills only the Timings it is given and leaves the shared instance alone.
    ProductProfile::readUpgradeTimings(writeProfile(ini), &read);
    QCOMPARE(read.upgradeStartMs, startMs);
    QCOMPARE(read.upgradeRebootMs, rebootMs);
    QCOMPARE(read.upgradeProbeMs, probeMs);
    // A key it does not name keeps its value; other durations are never touched.
    QCOMPARE(read.upgradeVerifyMs, Timings().upgradeVerifyMs);
    QCOMPARE(read.apUpgradeAnswerMs, Timings().apUpgradeAnswerMs);
}

void TestProductProfile::alertChoiceKeptForTheUser()
{
    QTemporaryDir userDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userDir.path());
    ProductProfile &profile = ProductProfile::instance();
    // Nothing chosen: every AP, and closing the window quits.
    QVERIFY(profile.alertMacs().isEmpty());
    QVERIFY(profile.alertModels().isEmpty());
    QVERIFY(!profile.closesToTray());

    // One entry comes back as a list of one, not as a bare text.
    const QStringList macs { QStringLiteral("00:1A:2B:3C:4D:5E") };
    const QStringList models { QStringLiteral("HV-200"), QStringLiteral("HV-300") };
    profile.setAlertMacs(macs);
    profile.setAlertModels(models);
    profile.setClosesToTray(true);
    // Loading another profile must keep the alert choices and the tray choice.
    profile.loadFile(writeProfile(QByteArray("WatchInterval=90\n")));
    QCOMPARE(profile.alertMacs(), macs);
    QCOMPARE(profile.alertModels(), models);
    QVERIFY(profile.closesToTray());
    QSettings fresh(QStringLiteral("Pellwick"), QStringLiteral("Halvard"));
    QCOMPARE(fresh.value(QStringLiteral("alertModels")).toStringList(), models);
    QCOMPARE(fresh.value(QStringLiteral("closeToTray")).toBool(), true);

    profile.setAlertMacs({});
    profile.setAlertModels({});
    profile.setClosesToTray(false);
    QVERIFY(profile.alertMacs().isEmpty());
    // Clearing the models with an empty list removes the key from the user settings instead of
    // storing an empty list.
    QVERIFY(!fresh.contains(QStringLiteral("alertModels")));
    QVERIFY(!profile.closesToTray());
}

QTEST_GUILESS_MAIN(TestProductProfile)
#include "tst_productprofile.moc"
