#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QComboBox;

namespace norvik::regist {

// Fills the main window's language combo box with the offered languages, switches the translators
// when the user picks one and remembers the choice under "language" in the user settings.
class SwitchLanguageComboBox final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(SwitchLanguageComboBox)

public:
    SwitchLanguageComboBox(QComboBox *comboBox, QObject *parent);

private slots:
    void onCurrentIndexChanged(const QString &text);

private:
    QPointer<QComboBox> m_comboBox;
};

} // namespace norvik::regist
