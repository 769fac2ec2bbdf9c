/*
 * Tests TranslatorManager against the compiled .qm files in translations/ beside the test
 * executable, with ProductProfile deciding which languages are offered. Each language test writes
 * a profile, loads it into the shared ProductProfile and calls initialise: Language=1 offers
 * English alone, and Language=0 offers German, English and Simplified Chinese. The switch rows run
 * in order on the same instance and, after each switch, check a command-line text, a window text
 * and a text from Qt's own translations, so both the program's translator and Qt's must change
 * together.
 */
#include "settings/productprofile.h"
#include "settings/translatormanager.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvik::regist;

// Runs against the .qm files the build places in translations/ beside the executables.
class TestTranslatorManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void englishOnlyEditionOffersOnlyEnglish();
    void startLanguage();
    void offeredLanguages();
    void switchInstallsBothTranslators_data();
    void switchInstallsBothTranslators();

private:
    QTemporaryDir m_dir;
    QString m_profile;
    QString m_englishProfile;
};

namespace {

// One text from the command-line context; its translation shows which of the program's
// translations is installed.
QString appText()
{
    return QCoreApplication::translate("halvard-cli", "success");
}

// A text of the window's own form, as opposed to the command line's.
QString windowText()
{
    return QCoreApplication::translate("mainWindow", "Scan");
}

// The native name Qt gives the Simplified Chinese translation file's locale.
QString chinese()
{
    return QLocale(QStringLiteral("zh_CN")).nativeLanguageName();
}

// A text from Qt's own context; it changes only if Qt's translator is switched along with the
// program's.
QString qtText()
{
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}

// If open fails, QVERIFY records the failure and returns from this helper only; the calling test
// is still marked as failed.
void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

} // namespace

void TestTranslatorManager::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Sends user-scope settings to the temporary directory, so nothing the profile or the manager
    // stores reaches the real user's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    m_profile = m_dir.filePath(QStringLiteral("info.ini"));
    m_englishProfile = m_dir.filePath(QStringLiteral("english.ini"));
    const QString translations
            = QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
    // Stops early with a plain hint when the German file is absent, because every later check
    // needs the built translations.
    QVERIFY2(QFile::exists(translations + QStringLiteral("/Corvane_de.qm")),
             "build the translations");
    TranslatorManager::instance().setTranslationsDirectory(translations);
}

void TestTranslatorManager::englishOnlyEditionOffersOnlyEnglish()
{
    writeFile(m_englishProfile, "Language=1\n");
    ProductProfile::instance().loadFile(m_englishProfile);
    TranslatorManager::instance().initialise();
    QCOMPARE(TranslatorManager::instance().languages(), QStringList { QStringLiteral("English") });
}

void TestTranslatorManager::startLanguage()
{
    // Registered twice: with a C locale the program starts in English, with a German system locale
    // the German translation is installed before the user chooses.
    const QString expected
            = qEnvironmentVariable("HALVARD_EXPECT_START_LANGUAGE", QStringLiteral("English"));
    const QString expectedText
            = qEnvironmentVariable("HALVARD_EXPECT_START_TEXT", QStringLiteral("success"));
    writeFile(m_profile, "Language=0\n");
    ProductProfile::instance().loadFile(m_profile);
    TranslatorManager::instance().initialise();
    QCOMPARE(TranslatorManager::instance().currentLanguage(), expected);
    QCOMPARE(appText(), expectedText);
}

void TestTranslatorManager::offeredLanguages()
{
    writeFile(m_profile, "Language=0\n");
    ProductProfile::instance().loadFile(m_profile);
    TranslatorManager::instance().initialise();
    // The list must match exactly, order included.
    QCOMPARE(TranslatorManager::instance().languages(),
             (QStringList { QStringLiteral("Deutsch"), QStringLiteral("English"), chinese() }));
}

void TestTranslatorManager::switchInstallsBothTranslators_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("app");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("qt");

    QTest::newRow("German") << QStringLiteral("Deutsch") << QStringLiteral("Deutsch")
                            << QStringLiteral("erfolgreich") << QStringLiteral("Suchen")
                            << QStringLiteral("Abbrechen");
    QTest::newRow("back to English")
            << QStringLiteral("English") << QStringLiteral("English") << QStringLiteral("success")
            << QStringLiteral("Scan") << QStringLiteral("Cancel");
    QTest::newRow("Chinese") << chinese() << chinese() << QStringLiteral("成功")
                             << QStringLiteral("扫描") << QStringLiteral("取消");
    // Switching from one non-English language to another must replace the installed translations,
    // not add to them.
    QTest::newRow("German after Chinese")
            << QStringLiteral("Deutsch") << QStringLiteral("Deutsch")
            << QStringLiteral("erfolgreich") << QStringLiteral("Suchen")
            << QStringLiteral("Abbrechen");
    QTest::newRow("Chinese again") << chinese() << chinese() << QStringLiteral("成功")
                                   << QStringLiteral("扫描") << QStringLiteral("取消");
    // A name that is not offered leaves the program in English.
    QTest::newRow("not offered means English")
            << QStringLiteral("Klingon") << QStringLiteral("English") << QStringLiteral("success")
            << QStringLiteral("Scan") << QStringLiteral("Cancel");
}

void TestTranslatorManager::switchInstallsBothTranslators()
{
    QFETCH(QString, language);
    QFETCH(QString, current);
    QFETCH(QString, app);
    QFETCH(QString, window);
    QFETCH(QString, qt);

    TranslatorManager::instance().switchLanguage(language);
    QCOMPARE(TranslatorManager::instance().currentLanguage(), current);
    QCOMPARE(appText(), app);
    QCOMPARE(windowText(), window);
    QCOMPARE(qtText(), qt);
}

QTEST_GUILESS_MAIN(TestTranslatorManager)
#include "tst_translatormanager.moc"
