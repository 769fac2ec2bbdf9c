#include "ui/switchlanguagecombobox.h"

#include "settings/translatormanager.h"

#include <QComboBox>
#include <QSettings>

namespace norvik::regist {

namespace {

QSettings userSettings()
{
    return QSettings(QStringLiteral("Pellwick"), QStringLiteral("Halvard"));
}

const QString LanguageKey = QStringLiteral("language");

} // namespace

SwitchLanguageComboBox::SwitchLanguageComboBox(QComboBox *comboBox, QObject *parent)
    : QObject(parent), m_comboBox(comboBox)
{
    TranslatorManager &manager = TranslatorManager::instance();
    comboBox->addItems(manager.languages());
    connect(comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (!m_comboBox || index < 0)
            return;
        const QString text = m_comboBox->itemText(index);
        TranslatorManager::instance().switchLanguage(text);
        onCurrentIndexChanged(text);
    });

    QString language = userSettings().value(LanguageKey, manager.currentLanguage()).toString();
    if (comboBox->findText(language, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        language = manager.currentLanguage();
    // The current language may be a locale name no item carries (a system language without a
    // translation): the combo box must still show what is installed, which is then English.
    if (comboBox->findText(language, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        language = QStringLiteral("English");
    comboBox->setCurrentText(language);
    manager.switchLanguage(language);
}

void SwitchLanguageComboBox::onCurrentIndexChanged(const QString &text)
{
    userSettings().setValue(LanguageKey, text);
}

} // namespace norvik::regist
