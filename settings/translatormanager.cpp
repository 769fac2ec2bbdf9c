/*
 * Keeps a process-wide list of the languages whose translation files lie in one folder, and swaps
 * the program's and Qt's translators when the language changes. setTranslationsDirectory must come
 * before initialise(). initialise() scans the folder, which may set the default locale, then
 * installs translators for that default. install() skips a language that is already current, so
 * switchLanguage can be called repeatedly.
 */
#include "settings/translatormanager.h"

#include "settings/productprofile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace norvik::regist {

namespace {

const QString English = QStringLiteral("English");

// The translator is removed first, so a failed load leaves no stale translation installed; it is
// reinstalled only after a successful load.
void reload(QTranslator &translator, const QLocale &locale, const QString &prefix,
            const QString &directory)
{
    QCoreApplication::removeTranslator(&translator);
    if (translator.load(locale, prefix, QStringLiteral("_"), directory))
        QCoreApplication::installTranslator(&translator);
}

} // namespace

TranslatorManager::TranslatorManager() : m_prefix(QStringLiteral("Corvane")) { }

TranslatorManager &TranslatorManager::instance()
{
    static TranslatorManager manager;
    return manager;
}

void TranslatorManager::setTranslationsDirectory(const QString &path)
{
    m_directory = path;
}

void TranslatorManager::initialise()
{
    scan();
    install(QLocale());
}

void TranslatorManager::scan()
{
    m_languages.insert(English, QLocale(QLocale::English, QLocale::AnyCountry));
    const QLocale system = QLocale::system();
    const bool englishOnly = ProductProfile::instance().isEnglishOnly();
    const QStringList files
            = QDir(m_directory).entryList({ m_prefix + QStringLiteral("*.qm") }, QDir::Files);
    for (const QString &file : files) {
        // Example: "Corvane_de_DE.qm" loses its extension, then everything up to the first
        // underscore, leaving "de_DE" for the locale.
        QString name = file.left(file.lastIndexOf(QLatin1Char('.')));
        name = name.mid(name.indexOf(QLatin1Char('_')) + 1);
        const QLocale locale(name);
        // English files are never added, since English is already listed as "English". In the
        // English-only edition no other language is offered, yet the next check may still set the
        // default locale.
        if (locale.language() != QLocale::English && !englishOnly)
            m_languages.insert(locale.nativeLanguageName(), locale);
        // A file matching both the system language and country becomes the default locale, which
        // initialise() then installs.
        if (locale.language() == system.language() && locale.country() == system.country())
            QLocale::setDefault(locale);
    }
}

void TranslatorManager::install(const QLocale &locale)
{
    const QString name = locale.nativeLanguageName();
    // Languages are compared by native name, so asking again for the current one does nothing.
    if (name == m_current)
        return;
    reload(m_appTranslator, locale, m_prefix, m_directory);
    reload(m_qtTranslator, locale, QStringLiteral("qt"), m_directory);
    m_current = name;
    m_currentLocale = locale;
}

void TranslatorManager::switchLanguage(const QString &nativeLanguageName)
{
    // An unknown name falls back to English.
    const QString name = m_languages.contains(nativeLanguageName) ? nativeLanguageName : English;
    install(m_languages.value(name, QLocale(QLocale::English, QLocale::AnyCountry)));
}

QString TranslatorManager::currentLanguage() const
{
    if (!m_current.isEmpty()) {
        // English is offered as "English" while its locale calls itself "American English": name
        // the installed language as the language list does.
        if (m_languages.contains(m_current))
            return m_current;
        for (auto it = m_languages.cbegin(); it != m_languages.cend(); ++it) {
            if (it.value().language() == m_currentLocale.language())
                return it.key();
        }
        return m_current;
    }
    // Nothing has been installed yet: this names the listed language whose locale equals the
    // default, else English.
    const QLocale defaultLocale;
    for (auto it = m_languages.cbegin(); it != m_languages.cend(); ++it) {
        if (it.value() == defaultLocale)
            return it.key();
    }
    return English;
}

} // namespace norvik::regist
