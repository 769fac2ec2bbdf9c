// Shows every dialog and the settings panel at once, without running them modally, for the
// AT-SPI reader of tst_atspi_dialogs. Runs until it is ended.
//     a11ydialogs [--lang en|zh_CN]
#include "settings/translatormanager.h"
#include "ui/basedialog.h"
#include "ui/basesettingwidget.h"
#include "ui/changepassworddialog.h"
#include "ui/lightcontrollerdialog.h"
#include "ui/rebootscheduledialog.h"
#include "ui/resources.h"
#include "ui/shortcutsquerywidget.h"
#include "ui/telnetsetting.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>

using namespace norvik::regist;

// Builds every window with fixed sample data, so the screen reader test finds the same texts on
// each run.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("a11ydialogs"));
    QCommandLineParser parser;
    parser.addOption({ QStringLiteral("lang"), QStringLiteral("Language of the texts."),
                       QStringLiteral("locale"), QStringLiteral("en") });
    parser.process(app);

    // The option defaults to en, so without --lang the English branch below is taken.
    const QLocale locale(parser.value(QStringLiteral("lang")));
    TranslatorManager &translations = TranslatorManager::instance();
    translations.setTranslationsDirectory(QCoreApplication::applicationDirPath()
                                          + QStringLiteral("/translations"));
    translations.initialise();
    // English is passed by its English name; any other language, such as zh_CN, is passed by the
    // locale's own name for it.
    translations.switchLanguage(locale.language() == QLocale::English
                                        ? QStringLiteral("English")
                                        : locale.nativeLanguageName());
    // The resources are loaded before their style sheet is read and before any window exists, so
    // every window below is built under that style.
    Resources::ensureLoaded();
    app.setStyleSheet(Resources::styleSheet());

    BaseDialog confirmation;
    confirmation.setMessageText(QStringLiteral("Are you sure?"));
    confirmation.setCancelVisible(true);
    ChangePasswordDialog password(QStringLiteral("old-secret"));
    RebootScheduleDialog schedule;
    LightControllerDialog light;
    TelnetSetting telnet;
    telnet.setIpList({ QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3") });
    ShortcutsQueryWidget query({ QStringLiteral("AP-1"), QStringLiteral("10.0.0.2") });
    BaseSettingWidget panel({ 0, 1, 6, 11 }, { 0, 36, 149 }, 1);

    int x = 0;
    for (QWidget *window : QList<QWidget *> { &confirmation, &password, &schedule, &light, &telnet,
                                              &query, &panel }) {
        // Windows step 300 pixels and wrap after 900: the fourth, at x 900, starts a second row at
        // (0, 300), and the seventh, at x 1800, lands at (0, 600).
        window->move(x % 900, (x / 900) * 300);
        // show rather than exec, so all the windows are open together and none of them blocks the
        // event loop.
        window->show();
        x += 300;
    }
    return app.exec();
}
