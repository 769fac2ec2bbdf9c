/*
 * Checks that the language combo box restores a stored language choice when it is built and writes
 * a new choice back to settings, switching the application's translation each time. initTestCase
 * points native user-scope settings at a temporary directory, loads a small profile file from
 * there, and gives the translation manager the translations folder beside the executable before
 * initialising it. Each test first switches the shared manager back to English, so no result
 * depends on what the previous test left active. appText then reads one translated string to tell
 * which translation is really installed, beyond what the combo box shows.
 */
#include "settings/productprofile.h"
#include "settings/translatormanager.h"
#include "ui/switchlanguagecombobox.h"

#include <QComboBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace norvik::regist;

// The title bar's language choice, against the .qm files the build places in translations/ beside
// the executables.
class TestSwitchLanguageComboBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void comboBoxRestoresChoice_data();
    void comboBoxRestoresChoice();
    void comboBoxStoresChoice();

private:
    // Lives for the whole run: its directory holds both the redirected settings and the profile
    // file, and it is deleted with the test object.
    QTemporaryDir m_dir;
};

namespace {

// Looks up one fixed source text through whatever translators are installed; it comes back
// untranslated while English is active, which is how the tests tell the languages apart.
QString appText()
{
    return QCoreApplication::translate("halvard-cli", "success");
}

// The native name Qt gives the Simplified Chinese translation file's locale.
QString chinese()
{
    // Computed at run time so the expected text matches whatever this Qt build reports, rather
    // than a spelling fixed in the test.
    return QLocale(QStringLiteral("zh_CN")).nativeLanguageName();
}

} // namespace

void TestSwitchLanguageComboBox::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Where native settings are file based, this keeps the stored language out of the user's own
    // settings; it must run before any QSettings object is made.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    const QString profile = m_dir.filePath(QStringLiteral("info.ini"));
    QFile file(profile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A minimal profile with only the Language key, written as 0 before the profile is loaded.
    file.write("Language=0\n");
    file.close();
    ProductProfile::instance().loadFile(profile);
    const QString translations
            = QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
    // Fails early with a hint when the compiled translation files are missing, instead of letting
    // every language comparison fail later with less clear output.
    QVERIFY2(QFile::exists(translations + QStringLiteral("/Corvane_de.qm")),
             "build the translations");
    TranslatorManager::instance().setTranslationsDirectory(translations);
    // The directory is set first so that initialisation reads from it.
    TranslatorManager::instance().initialise();
}

void TestSwitchLanguageComboBox::comboBoxRestoresChoice_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("app");

    // Only the first three rows name an offered language; an empty value, an unknown name and a
    // name differing only in case all fall back to English, so a stored name must match an offered
    // one exactly.
    QTest::newRow("German stored") << QVariant(QStringLiteral("Deutsch"))
                                   << QStringLiteral("Deutsch") << QStringLiteral("erfolgreich");
    QTest::newRow("Chinese stored") << QVariant(chinese()) << chinese() << QStringLiteral("成功");
    QTest::newRow("English stored") << QVariant(QStringLiteral("English"))
                                    << QStringLiteral("English") << QStringLiteral("success");
    QTest::newRow("nothing stored")
            << QVariant() << QStringLiteral("English") << QStringLiteral("success");
    QTest::newRow("no longer offered") << QVariant(QStringLiteral("Klingon"))
                                       << QStringLiteral("English") << QStringLiteral("success");
    QTest::newRow("case differs") << QVariant(QStringLiteral("deutsch"))
                                  << QStringLiteral("English") << QStringLiteral("success");
}

void TestSwitchLanguageComboBox::comboBoxRestoresChoice()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    QFETCH(QString, app);

    // The manager is a singleton, so the language a previous row switched to is reset here before
    // the combo box is built.
    TranslatorManager::instance().switchLanguage(QStringLiteral("English"));
    QSettings settings(QStringLiteral("Pellwick"), QStringLiteral("Halvard"));
    // An invalid QVariant row removes the key, so the combo box finds no stored value at all
    // rather than an empty one.
    if (stored.isValid())
        settings.setValue(QStringLiteral("language"), stored);
    else
        settings.remove(QStringLiteral("language"));
    // Flushed before the combo box reads settings through its own QSettings object.
    settings.sync();

    QComboBox combo;
    // Building the switcher is the only step: it must read the stored value and apply it to both
    // the combo box and the translation manager.
    SwitchLanguageComboBox switcher(&combo, nullptr);
    QCOMPARE(combo.currentText(), shown);
    QCOMPARE(TranslatorManager::instance().currentLanguage(), shown);
    QCOMPARE(appText(), app);
}

void TestSwitchLanguageComboBox::comboBoxStoresChoice()
{
    TranslatorManager::instance().switchLanguage(QStringLiteral("English"));
    QComboBox combo;
    SwitchLanguageComboBox switcher(&combo, nullptr);
    // Changing the combo box text alone must switch the translation and store the choice, with no
    // further call.
    combo.setCurrentText(QStringLiteral("Deutsch"));
    QCOMPARE(appText(), QStringLiteral("erfolgreich"));
    QCOMPARE(QSettings(QStringLiteral("Pellwick"), QStringLiteral("Halvard"))
                     .value(QStringLiteral("language"))
                     .toString(),
             QStringLiteral("Deutsch"));

    combo.setCurrentText(QStringLiteral("English"));
    QCOMPARE(appText(), QStringLiteral("success"));
    QCOMPARE(QSettings(QStringLiteral("Pellwick"), QStringLiteral("Halvard"))
                     .value(QStringLiteral("language"))
                     .toString(),
             QStringLiteral("English"));
}

QTEST_MAIN(TestSwitchLanguageComboBox)
#include "tst_switchlanguagecombobox.moc"
