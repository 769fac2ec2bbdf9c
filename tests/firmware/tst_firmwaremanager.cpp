/*
 * Tests FirmwareManager against a temporary application directory: parsing file names into
 * FirmwareInfo, loading the build_firmwares directory into a per-model library, choosing the next
 * firmware for a device's svn, mapping device codes through the model table, and importing
 * uploaded files. Before each test, init makes a new temporary directory and manager and creates
 * the firmware directory, so addFile can write into it at once. The choice logic gets hand-built
 * lists from chain. The load and import tests place real files, then compare the library, the
 * directory listing and the file contents. The last test injects a digester and a clock to record
 * which files a load hashes again.
 */
#include "firmware/firmwaremanager.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace norvik::regist;

// A change made to one file of the library between two loads.
using FileChange = std::function<bool(const QString &path)>;
// Registering the type lets a FileChange sit in a QTest data column, which
// loadHashesOnlyChangedFiles_data relies on.
Q_DECLARE_METATYPE(FileChange)

namespace {

// Names with the field layout of firmware files: 0 product, 1 model, 7 version, 10 kind, 11
// transition.
QString importName(const QString &model, quint32 svn, const QString &tag = QStringLiteral("EU"))
{
    // Builds the ten-field upload shape with no kind field. For example, importName("HVC120", 300)
    // ends in "_V2.1.300_20260101_rel.web". The import tests expect importFile to store it under
    // stableName("HVC120", 300).
    return QStringLiteral("HVAP_%1_%2_2G5G_R1_B2_X_V2.1.%3_20260101_rel.web")
            .arg(model, tag)
            .arg(svn);
}

// Builds the eleven-field library shape with kind Stable in field 10. The svn goes after the last
// dot of field 7.
QString stableName(const QString &model, quint32 svn, const QString &tag = QStringLiteral("EU"))
{
    return QStringLiteral("HVAP_%1_%2_2G5G_R1_B2_X_V2.1.%3_20260101_rel_Stable.web")
            .arg(model, tag)
            .arg(svn);
}

// Builds the twelve-field library shape: kind Transition in field 10 and the transition number in
// field 11.
QString transitionName(const QString &model, quint32 svn, int number,
                       const QString &tag = QStringLiteral("EU"))
{
    return QStringLiteral("HVAP_%1_%2_2G5G_R1_B2_X_V2.1.%3_20260101_rel_Transition_%4.web")
            .arg(model, tag)
            .arg(svn)
            .arg(number);
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // Succeeds only when every byte was written. Opening WriteOnly truncates an existing file,
    // which is how tests replace an image's content.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so it never equals a non-empty expected
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList fileNames(const FirmwareList &list)
{
    // Keeps the list's order, so comparisons also check the order of the library.
    QStringList names;
    for (const FirmwareInfo &info : list)
        names << info.fileName;
    return names;
}

// A compact chain description: "S100" is a Stable file at svn 100, "T2:70" Transition number 2 at
// svn 70. The token doubles as the file name so that the expected choice can be named the same way.
FirmwareList chain(const QString &description)
{
    // Every entry gets model HVC120. Empty tokens from repeated spaces are dropped, and an empty
    // description gives an empty list.
    FirmwareList list;
    const QStringList tokens = description.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &token : tokens) {
        FirmwareInfo info;
        info.fileName = token;
        info.model = QStringLiteral("HVC120");
        info.stable = token.startsWith(QLatin1Char('S'));
        if (info.stable) {
            info.svn = token.mid(1).toUInt();
        } else {
            // For "T2:70", mid(1) is "2:70", and its first ':' section gives transition 2.
            info.transition = token.mid(1).section(QLatin1Char(':'), 0, 0).toInt();
            // The svn is taken from the whole token after the colon, so "T2:70" gives 70. Stable
            // tokens never reach this branch, so their transition stays at its default.
            info.svn = token.section(QLatin1Char(':'), 1).toUInt();
        }
        list << info;
    }
    return list;
}

// One row of the shared name table: whether the web server serves the name, a description used as
// the QTest row name, and the stem.
struct NameRow
{
    bool served = false;
    QString what;
    QString stem; // the name an operator imports, without ".web"
};

// The table of names the web server's tests read as well.
QList<NameRow> firmwareNameTable()
{
    QList<NameRow> rows;
    // The table's path comes from the HALVARD_FIRMWARE_NAMES macro. If the file cannot be opened,
    // the empty result makes namesAgreeWithWebServer_data fail.
    QFile file(QStringLiteral(HALVARD_FIRMWARE_NAMES));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        // Comment lines are skipped, and so is any line that does not split into exactly three
        // tab-separated cells, including the empty piece after a trailing newline. Only a first
        // cell of exactly "served" counts as served.
        if (line.startsWith(QLatin1Char('#')) || cells.size() != 3)
            continue;
        rows.append({ cells.at(0) == QLatin1String("served"), cells.at(1), cells.at(2) });
    }
    return rows;
}

QString md5Text(const QByteArray &content)
{
    // Gives the digest as lowercase hex, the form compared with FirmwareInfo::md5 in the last
    // test.
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

} // namespace

class TestFirmwareManager : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this before every test function and before every data row, so no test sees files
    // or library state left by another.
    void init();

    void firmwareDirIsCreatedBelowApplicationDir();
    void parseFile_data();
    void parseFile();
    void parseFileDigestsContent_data();
    void parseFileDigestsContent();

    void loadGroupsByModelAndSkipsInvalidFiles();
    void loadKeepsFirstOfSameSvnInCaseInsensitiveOrder();
    void loadForgetsRemovedFiles();
    void firstStableIsFirstInNameOrder();

    void chooseFirmware_data();
    void chooseFirmware();

    void modelTableShape();
    void deviceCodes_data();
    void deviceCodes();

    void importRejectsWrongShape_data();
    void importRejectsWrongShape();
    void importAddsStableFileAndReloads();
    void importReplacesOldStableOfModel();
    void importOverwritesSameNameWithoutLeavingBackup();
    void importRestoresBackupWhenCopyFails();
    void importRecoversFromStaleBackup();

    void namesAgreeWithWebServer_data();
    void namesAgreeWithWebServer();

    void loadHashesOnlyChangedFiles_data();
    void loadHashesOnlyChangedFiles();

private:
    // Builds the path from the literal directory layout rather than asking the manager, so each
    // use also checks that the manager keeps its files there.
    QString fwPath(const QString &name) const
    {
        return m_appDir->path() + QStringLiteral("/webserver/routes/build_firmwares/") + name;
    }
    void addFile(const QString &name, const QByteArray &content = QByteArrayLiteral("image"))
    {
        // A failed QVERIFY returns from this helper only, but the test is still marked failed.
        QVERIFY(writeFile(fwPath(name), content));
    }

    // The members are destroyed in reverse order, so the manager goes before its temporary
    // directory is removed.
    std::unique_ptr<QTemporaryDir> m_appDir;
    std::unique_ptr<FirmwareManager> m_manager;
};

void TestFirmwareManager::init()
{
    m_appDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_appDir->isValid());
    m_manager = std::make_unique<FirmwareManager>(m_appDir->path());
    // Calling firmwareDir creates build_firmwares, as firmwareDirIsCreatedBelowApplicationDir
    // shows. Without it, addFile would fail before the first load.
    m_manager->firmwareDir();
}

void TestFirmwareManager::firmwareDirIsCreatedBelowApplicationDir()
{
    // Uses its own directory, because init has already created the firmware directory below
    // m_appDir.
    QTemporaryDir fresh;
    FirmwareManager manager(fresh.path());
    const QString expected = fresh.path() + QStringLiteral("/webserver/routes/build_firmwares");
    QVERIFY(!QFileInfo::exists(expected));
    QCOMPARE(manager.firmwareDir().absolutePath(), QDir(expected).absolutePath());
    QVERIFY(QFileInfo(expected).isDir());
    // An existing directory is returned as it is.
    QVERIFY(writeFile(expected + QStringLiteral("/keep"), "x"));
    QCOMPARE(manager.firmwareDir().absolutePath(), QDir(expected).absolutePath());
    QVERIFY(QFileInfo::exists(expected + QStringLiteral("/keep")));
}

void TestFirmwareManager::parseFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint32>("svn");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("stable");
    QTest::addColumn<int>("transition");

    const QString m = QStringLiteral("HVC120");
    QTest::newRow("stable") << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.4567_20260101_rel_Stable.web"
                            << true << quint32(4567) << m << true << 0;
    QTest::newRow("transition")
            << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.300_20260101_rel_Transition_2.web" << true
            << quint32(300) << m << false << 2;
    // The transition number is read as a signed int. Field 8 may be any text such as "d", so only
    // fields 7 and 11 are read as numbers.
    QTest::newRow("negative transition")
            << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.300_d_rel_Transition_-3.web" << true
            << quint32(300) << m << false << -3;
    QTest::newRow("version without dots")
            << "HVAP_HVC120_EU_2G5G_R1_B2_X_4567_20260101_rel_Stable.web" << true << quint32(4567)
            << m << true << 0;
    // 4294967295 is the largest quint32 and parses. The "svn past 32 bits" row below shows that
    // one more is rejected.
    QTest::newRow("largest svn") << "HVAP_HVC120_EU_2G5G_R1_B2_X_V1.4294967295_d_rel_Stable.web"
                                 << true << quint32(4294967295u) << m << true << 0;
    // Empty fields between adjacent underscores still count. Fields 2, 4 and 9 are empty, which
    // leaves "V2.1.7" in field 7 and Stable in field 10.
    QTest::newRow("empty fields count") << "HVAP_HVC120__2G5G__B2_X_V2.1.7_20260101__Stable.web"
                                        << true << quint32(7) << m << true << 0;
    QTest::newRow("dots before the last one")
            << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.8_2026.01.01_rel_Stable.web" << true << quint32(8)
            << m << true << 0;
    // The kind fixes the field count: Stable needs exactly 11 fields and Transition exactly 12.
    QTest::newRow("stable with 12 fields")
            << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.300_20260101_rel_Stable_2.web" << false
            << quint32(0) << QString() << false << 0;
    QTest::newRow("transition with 11 fields")
            << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.300_20260101_rel_Transition.web" << false
            << quint32(0) << QString() << false << 0;
    QTest::newRow("transition number not a number")
            << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.300_d_rel_Transition_x.web" << false << quint32(0)
            << QString() << false << 0;
    QTest::newRow("svn not decimal")
            << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.45a_20260101_rel_Stable.web" << false << quint32(0)
            << QString() << false << 0;
    QTest::newRow("svn hexadecimal")
            << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.0x1F_20260101_rel_Stable.web" << false
            << quint32(0) << QString() << false << 0;
    QTest::newRow("svn empty after dot")
            << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1._20260101_rel_Stable.web" << false << quint32(0)
            << QString() << false << 0;
    QTest::newRow("svn past 32 bits")
            << "HVAP_HVC120_EU_2G5G_R1_B2_X_V1.4294967296_d_rel_Stable.web" << false << quint32(0)
            << QString() << false << 0;
    QTest::newRow("kind is case-sensitive")
            << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.4567_20260101_rel_stable.web" << false
            << quint32(0) << QString() << false << 0;
    QTest::newRow("other suffix") << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.4567_20260101_rel_Stable.bin"
                                  << false << quint32(0) << QString() << false << 0;
    QTest::newRow("suffix is case-sensitive")
            << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.4567_20260101_rel_Stable.WEB" << false
            << quint32(0) << QString() << false << 0;
    // A ten-field upload name is refused here, so only names that importFile has renamed enter the
    // library.
    QTest::newRow("import shape is not a library file")
            << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.4567_20260101_rel.web" << false << quint32(0)
            << QString() << false << 0;
}

void TestFirmwareManager::parseFile()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    addFile(name);

    // The flag starts at the opposite of the expected result, so a parseFile that never writes it
    // fails the comparison.
    bool parsed = !ok;
    const FirmwareInfo info = FirmwareManager::parseFile(QFileInfo(fwPath(name)), &parsed);
    QCOMPARE(parsed, ok);
    // The fields of a failed parse are not checked.
    if (!ok)
        return;
    QTEST(info.svn, "svn");
    QTEST(info.model, "model");
    QTEST(info.stable, "stable");
    QTEST(int(info.transition), "transition");
    QCOMPARE(info.fileName, name);
    QCOMPARE(info.md5, QStringLiteral("78805a221a988e79ef3f42d7c5bfd418")); // md5("image")
}

void TestFirmwareManager::parseFileDigestsContent_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("dangling");
    QTest::addColumn<QString>("md5");

    QTest::newRow("abc") << QByteArrayLiteral("abc") << false
                         << QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
    QTest::newRow("empty") << QByteArray() << false
                           << QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
    // The size is 3 MiB plus 17 bytes, so the last read is a partial chunk. The varying byte
    // pattern makes the digest change if chunks were dropped or reordered.
    QByteArray big(3 * 1024 * 1024 + 17, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 + i / 977);
    QTest::newRow("larger than any read buffer")
            << big << false
            << QString::fromLatin1(QCryptographicHash::hash(big, QCryptographicHash::Md5).toHex());
    // A file that cannot be opened digests as empty content and still parses.
    QTest::newRow("cannot be opened")
            << QByteArray() << true << QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
}

void TestFirmwareManager::parseFileDigestsContent()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, dangling);
    const QString name = stableName(QStringLiteral("HVC120"), 1);
    // A symbolic link to a missing target shows up under the firmware name but cannot be opened.
    if (dangling)
        QVERIFY(QFile::link(m_appDir->path() + QStringLiteral("/missing"), fwPath(name)));
    else
        addFile(name, content);

    bool ok = false;
    const FirmwareInfo info = FirmwareManager::parseFile(QFileInfo(fwPath(name)), &ok);
    QVERIFY(ok);
    QTEST(info.md5, "md5");
}

void TestFirmwareManager::loadGroupsByModelAndSkipsInvalidFiles()
{
    // Of the seven entries, only the first three are valid library files. The bad svn, the .txt
    // file, the ten-field upload name and the directory named like a stable file must all be left
    // out.
    addFile(stableName(QStringLiteral("HVC120"), 100));
    addFile(transitionName(QStringLiteral("HVC120"), 50, 1));
    addFile(stableName(QStringLiteral("HVFWC130"), 7));
    addFile(QStringLiteral(
            "HVAP_HVC220_EU_2G5G_R1_B2_X_V2.1.45a_20260101_rel_Stable.web")); // bad svn
    addFile(QStringLiteral("notes.txt"));
    addFile(importName(QStringLiteral("HVW110"), 3)); // not yet imported: 10 fields
    QVERIFY(QDir(m_manager->firmwareDir()).mkdir(stableName(QStringLiteral("HVO300"), 9)));

    m_manager->load();
    const auto &library = m_manager->library();
    QCOMPARE(library.keys(),
             (QStringList { QStringLiteral("HVC120"), QStringLiteral("HVFWC130") }));
    // Within a model, the files follow name order. "V2.1.100" sorts before "V2.1.50" because '1'
    // precedes '5'.
    QCOMPARE(fileNames(library.value(QStringLiteral("HVC120"))),
             (QStringList { stableName(QStringLiteral("HVC120"), 100),
                            transitionName(QStringLiteral("HVC120"), 50, 1) }));
    QCOMPARE(fileNames(library.value(QStringLiteral("HVFWC130"))),
             QStringList { stableName(QStringLiteral("HVFWC130"), 7) });
}

void TestFirmwareManager::loadKeepsFirstOfSameSvnInCaseInsensitiveOrder()
{
    // Case-sensitively "Beta" sorts before "alpha"; the directory order ignores case.
    const QString alpha
            = QStringLiteral("alpha_HVC120_EU_2G5G_R1_B2_X_V2.1.100_20260101_rel_Stable.web");
    const QString beta
            = QStringLiteral("Beta_HVC120_EU_2G5G_R1_B2_X_V2.1.100_20260101_rel_Transition_1.web");
    const QString other
            = QStringLiteral("Beta_HVC120_EU_2G5G_R1_B2_X_V2.1.101_20260101_rel_Transition_1.web");
    // The files are written in the reverse of the expected order, so creation order cannot produce
    // the result.
    addFile(beta);
    addFile(alpha);
    addFile(other);

    m_manager->load();
    QCOMPARE(fileNames(m_manager->library().value(QStringLiteral("HVC120"))),
             (QStringList { alpha, other }));
}

void TestFirmwareManager::loadForgetsRemovedFiles()
{
    const QString first = stableName(QStringLiteral("HVC120"), 100);
    addFile(first);
    m_manager->load();
    QVERIFY(m_manager->hasModel(QStringLiteral("HVC120")));

    // Removing and adding files does not touch the library, which keeps what the last load saw.
    QVERIFY(QFile::remove(fwPath(first)));
    addFile(stableName(QStringLiteral("HVC220"), 5));
    // Nothing changes until the next load.
    QVERIFY(m_manager->hasModel(QStringLiteral("HVC120")));
    m_manager->load();
    QVERIFY(!m_manager->hasModel(QStringLiteral("HVC120")));
    QVERIFY(m_manager->hasModel(QStringLiteral("HVC220")));
}

void TestFirmwareManager::firstStableIsFirstInNameOrder()
{
    // The tags make name order AA, MM, ZZ. The first stable is therefore MM at svn 110, even
    // though ZZ has the higher svn 120.
    addFile(transitionName(QStringLiteral("HVC120"), 50, 1, QStringLiteral("AA")));
    addFile(stableName(QStringLiteral("HVC120"), 120, QStringLiteral("ZZ")));
    addFile(stableName(QStringLiteral("HVC120"), 110, QStringLiteral("MM")));
    m_manager->load();

    const FirmwareList list = m_manager->library().value(QStringLiteral("HVC120"));
    QCOMPARE(list.size(), 3);
    bool found = false;
    const FirmwareInfo first = FirmwareManager::firstStable(list, &found);
    QVERIFY(found);
    QCOMPARE(first.fileName, stableName(QStringLiteral("HVC120"), 110, QStringLiteral("MM")));
    QVERIFY(FirmwareManager::hasTransition(list));

    // A list with no Stable entry leaves found false. The flag is reused from the call above.
    FirmwareManager::firstStable(chain(QStringLiteral("T1:5 T2:6")), &found);
    QVERIFY(!found);
    QVERIFY(!FirmwareManager::hasTransition(chain(QStringLiteral("S1 S2"))));
}

void TestFirmwareManager::chooseFirmware_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<quint32>("svn");
    // Taken together, the rows set the rules. With no transitions, a device on the first stable's
    // svn gets nothing and any other svn gets that stable. Transitions are ordered by number, not
    // list position. A device on transition n's svn gets the next one, and after the last it gets
    // the first stable. An unknown svn, or the stable's own svn, starts again at the lowest
    // number.
    QTest::addColumn<QString>("expected"); // empty: nothing found

    QTest::newRow("empty list") << "" << quint32(1) << "";
    QTest::newRow("on the only stable") << "S100" << quint32(100) << "";
    QTest::newRow("below the only stable") << "S100" << quint32(90) << "S100";
    QTest::newRow("above the only stable") << "S100" << quint32(120) << "S100";
    QTest::newRow("two stables: first one counts") << "S100 S120" << quint32(100) << "";
    QTest::newRow("two stables: other svn gets first") << "S100 S120" << quint32(120) << "S100";
    QTest::newRow("on transition 1") << "T1:50 T2:70 S100" << quint32(50) << "T2:70";
    QTest::newRow("on transition 2") << "T1:50 T2:70 S100" << quint32(70) << "S100";
    QTest::newRow("on stable with a chain") << "T1:50 T2:70 S100" << quint32(100) << "T1:50";
    QTest::newRow("on nothing known") << "T1:50 T2:70 S100" << quint32(10) << "T1:50";
    QTest::newRow("chain order is by number") << "S100 T2:70 T1:50" << quint32(50) << "T2:70";
    // A device on the last transition is offered nothing when the list has no stable.
    QTest::newRow("last transition without stable") << "T1:50 T2:70" << quint32(70) << "";
    QTest::newRow("first transition without stable") << "T1:50 T2:70" << quint32(50) << "T2:70";
    // With two files for number 1, the later one in the list wins. An svn of 50 then matches no
    // file, so that device starts the chain again at T1:55.
    QTest::newRow("later file of a number wins")
            << "T1:50 T1:55 T2:70 S100" << quint32(10) << "T1:55";
    QTest::newRow("replaced file no longer matches")
            << "T1:50 T1:55 T2:70 S100" << quint32(50) << "T1:55";
    // Only the order of the numbers matters, so gaps are skipped. A device on T7's svn 40 gets T9.
    QTest::newRow("gaps in numbering") << "T3:30 T7:40 T9:60 S100" << quint32(40) << "T9:60";
    QTest::newRow("single transition is also last") << "T5:50 S100" << quint32(50) << "S100";
}

void TestFirmwareManager::chooseFirmware()
{
    QFETCH(QString, list);
    QFETCH(quint32, svn);
    QFETCH(QString, expected);

    // As in parseFile, found starts opposite to the expected result, so an untouched flag fails.
    bool found = expected.isEmpty();
    const FirmwareInfo info = FirmwareManager::chooseFirmware(chain(list), svn, &found);
    QCOMPARE(found, !expected.isEmpty());
    if (found)
        QCOMPARE(info.fileName, expected);
}

void TestFirmwareManager::modelTableShape()
{
    const ModelTable &table = m_manager->modelTable();
    // The model table has 11 entries. Four map a code to itself and give one distinct code each.
    // If the other seven gave two fresh codes each, the total is 4 + 14 = 18, the count checked
    // below. So no code is shared between entries.
    QCOMPARE(table.size(), 11);
    QSet<QString> codes;
    int same = 0;
    QSet<QString> devices;
    for (const auto &entry : table) {
        codes << entry.first << entry.second;
        devices << entry.first;
        same += entry.first == entry.second ? 1 : 0;
        // A code is one field of a firmware file name.
        QVERIFY2(!entry.first.contains(QLatin1Char('_'))
                         && !entry.second.contains(QLatin1Char('_')),
                 qPrintable(entry.first));
        QVERIFY(!entry.first.isEmpty() && !entry.second.isEmpty());
    }
    QCOMPARE(codes.size(), 18);
    QCOMPARE(same, 4);
    // Eleven distinct device codes in eleven entries means no device code maps to two library
    // codes.
    QCOMPARE(devices.size(), 11); // one library code per device code
}

void TestFirmwareManager::deviceCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<quint32>("svn");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("hasModel");
    QTest::addColumn<bool>("latest");
    // The rows show that hasModel is true only for a code that is itself a library key with files.
    // isLatest and lookup, by contrast, follow the table.
    QTest::addColumn<QString>("next"); // empty: nothing found

    // Library: HVC120 (a code used for itself) and HVFWC130 (reached from HVC130 through the
    // table).
    const QString c120 = stableName(QStringLiteral("HVC120"), 100);
    const QString c130 = stableName(QStringLiteral("HVFWC130"), 200);
    const QString c130t = transitionName(QStringLiteral("HVFWC130"), 150, 1);
    QTest::newRow("own code, older")
            << "HVC120" << quint32(90) << "HVC120" << true << false << c120;
    QTest::newRow("own code, latest") << "HVC120" << quint32(100) << "HVC120" << true << true << "";
    QTest::newRow("through table, older")
            << "HVC130" << quint32(10) << "HVFWC130" << false << false << c130t;
    QTest::newRow("through table, on transition")
            << "HVC130" << quint32(150) << "HVFWC130" << false << false << c130;
    // isLatest holds at svn 200, yet lookup still offers the transition, because a device on the
    // stable restarts the chain.
    QTest::newRow("through table, latest")
            << "HVC130" << quint32(200) << "HVFWC130" << false << true << c130t;
    QTest::newRow("library code itself")
            << "HVFWC130" << quint32(150) << "HVFWC130" << true << false << c130;
    // The table names a library code, but no files for it were loaded.
    QTest::newRow("in table, no files")
            << "HVW210" << quint32(1) << "HVFWW210" << false << false << "";
    QTest::newRow("identity entry, no files")
            << "HVO300" << quint32(1) << "HVO300" << false << false << "";
    // A code missing from the table gives an empty key, and so do the empty code and a lower-case
    // spelling.
    QTest::newRow("unknown code") << "XX-1" << quint32(1) << "" << false << false << "";
    QTest::newRow("empty code") << "" << quint32(0) << "" << false << false << "";
    QTest::newRow("codes are case-sensitive")
            << "hv-c120" << quint32(90) << "" << false << false << "";
}

void TestFirmwareManager::deviceCodes()
{
    QFETCH(QString, code);
    QFETCH(quint32, svn);
    QFETCH(QString, next);
    // Every row loads the same three files, so each case differs only in the device code and svn
    // asked about.
    addFile(stableName(QStringLiteral("HVC120"), 100));
    addFile(stableName(QStringLiteral("HVFWC130"), 200));
    addFile(transitionName(QStringLiteral("HVFWC130"), 150, 1));
    m_manager->load();

    QTEST(m_manager->libraryKey(code), "key");
    QTEST(m_manager->hasModel(code), "hasModel");
    QTEST(m_manager->isLatest(code, svn), "latest");
    bool found = next.isEmpty();
    const FirmwareInfo info = m_manager->lookup(code, svn, &found);
    QCOMPARE(found, !next.isEmpty());
    if (found)
        QCOMPARE(info.fileName, next);
}

void TestFirmwareManager::importRejectsWrongShape_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("other suffix") << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.4567_20260101_rel.bin";
    QTest::newRow("9 fields") << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.4567_20260101.web";
    // A name already in library shape is refused for import, because only the ten-field upload
    // shape is accepted.
    QTest::newRow("11 fields") << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.4567_20260101_rel_Stable.web";
    QTest::newRow("svn unreadable") << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2.1.r45_20260101_rel.web";
    QTest::newRow("no suffix") << "HVAP_HVC120_EU_2G5G_R1_B2_X_V2_1_rel";
}

void TestFirmwareManager::importRejectsWrongShape()
{
    QFETCH(QString, name);
    QTemporaryDir sources;
    const QString source = sources.filePath(name);
    QVERIFY(writeFile(source, "new image"));

    QString error;
    QVERIFY(!m_manager->importFile(source, &error));
    QCOMPARE(error, QStringLiteral("The file format is incorrect!"));
    // A refused import leaves no file of any kind in the firmware directory.
    QCOMPARE(m_manager->firmwareDir().entryList(QDir::Files), QStringList());
}

void TestFirmwareManager::importAddsStableFileAndReloads()
{
    QTemporaryDir sources;
    const QString source = sources.filePath(importName(QStringLiteral("HVC120"), 300));
    QVERIFY(writeFile(source, "new image"));

    QString error;
    QVERIFY2(m_manager->importFile(source, &error), qPrintable(error));
    const QString stored = stableName(QStringLiteral("HVC120"), 300);
    QCOMPARE(readFile(fwPath(stored)), QByteArrayLiteral("new image"));
    // The source must still exist afterwards, so importing copies rather than moves.
    QVERIFY(QFileInfo::exists(source));
    // No explicit load is called. isLatest and lookup see the new file because a successful import
    // reloads the library.
    QVERIFY(m_manager->isLatest(QStringLiteral("HVC120"), 300));
    bool found = false;
    const FirmwareInfo info = m_manager->lookup(QStringLiteral("HVC120"), 299, &found);
    QVERIFY(found);
    QCOMPARE(info.fileName, stored);
    // The digest must be of the new content, not of a file seen before.
    QCOMPARE(info.md5,
             QString::fromLatin1(
                     QCryptographicHash::hash("new image", QCryptographicHash::Md5).toHex()));
}

void TestFirmwareManager::importReplacesOldStableOfModel()
{
    const QString oldStable = stableName(QStringLiteral("HVC120"), 100);
    const QString transition = transitionName(QStringLiteral("HVC120"), 50, 1);
    const QString otherModel = stableName(QStringLiteral("HVC220"), 100);
    addFile(oldStable);
    addFile(transition);
    addFile(otherModel);
    m_manager->load();

    QTemporaryDir sources;
    const QString source = sources.filePath(importName(QStringLiteral("HVC120"), 300));
    QVERIFY(writeFile(source, "new image"));
    QString error;
    QVERIFY2(m_manager->importFile(source, &error), qPrintable(error));

    const QString stored = stableName(QStringLiteral("HVC120"), 300);
    // Sorted by name: "V2.1.300" comes before "V2.1.50", and model HVC220 comes after HVC120. The
    // old HVC120 stable must be gone, while the transition and the other model's stable stay.
    QCOMPARE(m_manager->firmwareDir().entryList(QDir::Files, QDir::Name),
             (QStringList { stored, transition, otherModel }));
    QCOMPARE(fileNames(m_manager->library().value(QStringLiteral("HVC120"))),
             (QStringList { stored, transition }));
}

void TestFirmwareManager::importOverwritesSameNameWithoutLeavingBackup()
{
    const QString stored = stableName(QStringLiteral("HVC120"), 300);
    addFile(stored, "old image");
    m_manager->load();

    QTemporaryDir sources;
    const QString source = sources.filePath(importName(QStringLiteral("HVC120"), 300));
    QVERIFY(writeFile(source, "new image"));
    QString error;
    QVERIFY2(m_manager->importFile(source, &error), qPrintable(error));
    QCOMPARE(readFile(fwPath(stored)), QByteArrayLiteral("new image"));
    // Only the stored name may remain, so no ".bak" copy is left after the overwrite.
    QCOMPARE(m_manager->firmwareDir().entryList(QDir::Files), QStringList { stored });
}

void TestFirmwareManager::importRestoresBackupWhenCopyFails()
{
    const QString stored = stableName(QStringLiteral("HVC120"), 300);
    addFile(stored, "old image");
    m_manager->load();
    // Appears in the directory but must not reach the library: a failed import does not reload.
    addFile(stableName(QStringLiteral("HVC220"), 1));

    QTemporaryDir sources;
    // The source is never written, so the copy fails after the existing file has been set aside.
    const QString vanished = sources.filePath(importName(QStringLiteral("HVC120"), 300));
    QString error;
    QVERIFY(!m_manager->importFile(vanished, &error));
    QCOMPARE(error, QStringLiteral("The file upload failed!"));
    // The old image must be back under its own name with no ".bak" left. isLatest still reports
    // svn 300 from the load before the import.
    QCOMPARE(readFile(fwPath(stored)), QByteArrayLiteral("old image"));
    QVERIFY(!QFileInfo::exists(fwPath(stored + QStringLiteral(".bak"))));
    QVERIFY(!m_manager->hasModel(QStringLiteral("HVC220")));
    QVERIFY(m_manager->isLatest(QStringLiteral("HVC120"), 300));
}

void TestFirmwareManager::importRecoversFromStaleBackup()
{
    // Left behind by an import that was interrupted between its rename and its clean-up.
    const QString stored = stableName(QStringLiteral("HVC120"), 300);
    addFile(stored, "old image");
    addFile(stored + QStringLiteral(".bak"), "stale image");
    m_manager->load();

    QTemporaryDir sources;
    const QString source = sources.filePath(importName(QStringLiteral("HVC120"), 300));
    QVERIFY(writeFile(source, "new image"));
    QString error;
    QVERIFY2(m_manager->importFile(source, &error), qPrintable(error));
    QCOMPARE(readFile(fwPath(stored)), QByteArrayLiteral("new image"));
    // The stale ".bak" must be gone as well as the old image.
    QCOMPARE(m_manager->firmwareDir().entryList(QDir::Files), QStringList { stored });
}

void TestFirmwareManager::namesAgreeWithWebServer_data()
{
    QTest::addColumn<bool>("served");
    QTest::addColumn<QString>("stem");
    const QList<NameRow> rows = firmwareNameTable();
    // An empty table fails here rather than producing a test with no rows.
    QVERIFY2(!rows.isEmpty(), HALVARD_FIRMWARE_NAMES " holds no names");
    for (const NameRow &row : rows)
        QTest::newRow(qPrintable(row.what)) << row.served << row.stem;
}

void TestFirmwareManager::namesAgreeWithWebServer()
{
    QFETCH(bool, served);
    QFETCH(QString, stem);
    // The stored name is what importFile would make of the stem. The table's served flag must
    // agree with isServableName.
    const QString stored = stem + QStringLiteral("_Stable.web");
    QCOMPARE(FirmwareManager::isServableName(stored), served);

    // Import: refused with the text of any other malformed name.
    QTemporaryDir sources;
    const QString source = sources.filePath(stem + QStringLiteral(".web"));
    QVERIFY(writeFile(source, "image"));
    QString error;
    // The import must succeed exactly for served names. A refused import leaves the error text and
    // no stored file.
    QCOMPARE(m_manager->importFile(source, &error), served);
    QCOMPARE(error, served ? QString() : QStringLiteral("The file format is incorrect!"));
    QCOMPARE(QFileInfo::exists(fwPath(stored)), served);

    // Load: a file of that name put there by other means is skipped, said in the log, and never
    // offered to an AP.
    if (!served) {
        addFile(stored);
        if (!stored.startsWith(QLatin1Char('.'))) // hidden files are not listed at all
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QStringLiteral("firmware file skipped, the web server "
                                                           "does not serve its name: ")
                                            + stored));
        m_manager->load();
    }
    bool found = false;
    // The lookup for HVC120 at svn 1 shows whether the stored file reached the library. It must be
    // found only for served names.
    const FirmwareInfo offered = m_manager->lookup(QStringLiteral("HVC120"), 1, &found);
    QCOMPARE(found, served);
    if (served)
        QCOMPARE(offered.fileName, stored);
    QCOMPARE(m_manager->hasModel(QStringLiteral("HVC120")), served);
}

void TestFirmwareManager::loadHashesOnlyChangedFiles_data()
{
    QTest::addColumn<FileChange>("change");
    // The manager's clock reads this many milliseconds after the newest metadata change of the
    // three files, so 3600000 places the load an hour later.
    QTest::addColumn<int>("hashedAfterMs"); // how long after the files' last change they are hashed
    QTest::addColumn<QStringList>("hashedAgain");

    using Change = FileChange;
    // Every change is applied to the HVB file, the second of the three.
    const QString b = stableName(QStringLiteral("HVB"), 2);
    const int later = 3600 * 1000;
    QTest::newRow("nothing changed")
            << Change([](const QString &) { return true; }) << later << QStringList();
    // Same size, but a new modification time and content, so HVB must be hashed again.
    QTest::newRow("rewritten, same size")
            << Change([](const QString &path) { return writeFile(path, "IMAGE"); }) << later
            << QStringList { b };
    QTest::newRow("grown") << Change([](const QString &path) {
        return writeFile(path, "image plus");
    }) << later << QStringList { b };
    // Only the modification time moves, back by 60 seconds. That alone must cause a new hash.
    QTest::newRow("modification time only") << Change([](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadWrite)
                && file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(-60),
                                    QFileDevice::FileModificationTime);
    }) << later << QStringList { b };
    // A different file with the same size and modification time takes the place of HVB. Only data
    // such as the metadata change time can tell it apart.
    QTest::newRow("replaced by another file, times kept") << Change([](const QString &path) {
        const QString other = path + QStringLiteral(".new");
        QFile original(path);
        if (!original.open(QIODevice::ReadOnly) || !writeFile(other, "IMAGE"))
            return false;
        QFile replacement(other);
        return replacement.open(QIODevice::ReadWrite)
                && replacement.setFileTime(original.fileTime(QFileDevice::FileModificationTime),
                                           QFileDevice::FileModificationTime)
                && QFile::remove(path) && QFile::rename(other, path);
    }) << later << QStringList { b };
    // Hashed within the file system's time resolution of a change: read again to be sure.
    QTest::newRow("hashed right after a change")
            << Change([](const QString &) { return true; }) << 500
            << QStringList { stableName(QStringLiteral("HVA"), 1), b,
                             stableName(QStringLiteral("HVC"), 3) };
}

void TestFirmwareManager::loadHashesOnlyChangedFiles()
{
    QFETCH(FileChange, change);
    QFETCH(int, hashedAfterMs);
    QFETCH(QStringList, hashedAgain);

    const QStringList names { stableName(QStringLiteral("HVA"), 1),
                              stableName(QStringLiteral("HVB"), 2),
                              stableName(QStringLiteral("HVC"), 3) };
    for (const QString &name : names)
        addFile(name);
    // Returns the newest metadata change time of the three files in UTC. The clock uses it as the
    // reference for the load time.
    const auto lastChange = [this, names]() {
        QDateTime latest;
        for (const QString &name : names)
            latest = qMax(latest, QFileInfo(fwPath(name)).metadataChangeTime().toUTC());
        return latest;
    };
    QStringList hashed;
    // The digester records which files are read, then delegates to md5Of so the digests stay real.
    m_manager->setDigester([&hashed](const QString &path) {
        hashed << QFileInfo(path).fileName();
        return FirmwareManager::md5Of(path);
    });
    m_manager->setClock([&]() { return lastChange().addMSecs(hashedAfterMs); });

    m_manager->load();
    // The first load hashes every file, in name order HVA, HVB, HVC.
    QCOMPARE(hashed, names);
    hashed.clear();
    // The change must get time stamps of its own: file systems stamp from a coarse clock.
    const QDateTime created = lastChange();
    // Waits until the wall clock is 50 ms past the last change before changing HVB.
    QTRY_VERIFY(QDateTime::currentDateTimeUtc() > created.addMSecs(50));
    QVERIFY(change(fwPath(names.at(1))));
    m_manager->load();
    // The second load must hash exactly the files this row expects.
    QCOMPARE(hashed, hashedAgain);

    // The library is what a manager that never saw the files reads.
    FirmwareManager fresh(m_appDir->path());
    fresh.load();
    // The manager that hashed selectively must end with the same library as a new one, and HVB's
    // digest must match its current content.
    QCOMPARE(m_manager->library(), fresh.library());
    QCOMPARE(m_manager->library().value(QStringLiteral("HVB")).value(0).md5,
             md5Text(readFile(fwPath(names.at(1)))));
}

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TestFirmwareManager)
#include "tst_firmwaremanager.moc"
