#pragma once

#include <QLocale>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace norvik::regist {

// Finds the program's translation files (prefix "Corvane"), keeps the offered languages by native
// name and installs the program's and Qt's translators for the chosen one.
class TranslatorManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(TranslatorManager)

public:
    static TranslatorManager &instance();

    void setTranslationsDirectory(const QString &path);
    QString translationsDirectory() const { return m_directory; }

    // Scans the directory, then installs the translators for the default locale.
    void initialise();

    QStringList languages() const { return m_languages.keys(); }
    QString currentLanguage() const;

public slots:
    void switchLanguage(const QString &nativeLanguageName);

private:
    TranslatorManager();
    void scan();
    void install(const QLocale &locale);

    QTranslator m_qtTranslator;
    QTranslator m_appTranslator;
    const QString m_prefix;
    QString m_directory;
    QString m_current;
    QLocale m_currentLocale;
    QMap<QString, QLocale> m_languages;
};

} // namespace norvik::regist
