#include "scene.h"

#include "settings/productprofile.h"
#include "settings/translatormanager.h"
#include "ui/resources.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace norvik::regist;

// uishots [--lang en|zh_CN|...] [--out DIR] [--list] [SCENE...]
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("lang"), QStringLiteral("Language of the texts."),
                       QStringLiteral("locale"), QStringLiteral("en") });
    parser.addOption({ QStringLiteral("out"), QStringLiteral("Folder for the pictures."),
                       QStringLiteral("dir"), QStringLiteral("docs/screenshots") });
    parser.addOption({ QStringLiteral("list"), QStringLiteral("List the scenes.") });
    parser.addPositionalArgument(QStringLiteral("scene"),
                                 QStringLiteral("Scenes to render (all by default)."));
    parser.process(app);

    QTextStream out(stdout);
    auto &all = shots::scenes();
    std::sort(all.begin(), all.end(),
              [](const shots::Scene &a, const shots::Scene &b) { return a.name < b.name; });
    if (parser.isSet(QStringLiteral("list"))) {
        for (const auto &scene : qAsConst(all))
            out << scene.name << '\n';
        return 0;
    }

    const QLocale locale(parser.value(QStringLiteral("lang")));
    QLocale::setDefault(locale);
    ProductProfile::instance().load();
    TranslatorManager &translations = TranslatorManager::instance();
    translations.setTranslationsDirectory(QCoreApplication::applicationDirPath()
                                          + QStringLiteral("/translations"));
    translations.initialise();
    const QString language = locale.language() == QLocale::English ? QStringLiteral("English")
                                                                   : locale.nativeLanguageName();
    translations.switchLanguage(language);
    // The windows restore the user's language choice: give them this run's, in settings of our own.
    QTemporaryDir settingsDirectory;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDirectory.path());
    QSettings(QStringLiteral("Pellwick"), QStringLiteral("Halvard"))
            .setValue(QStringLiteral("language"), language);
    Resources::ensureLoaded();
    app.setStyleSheet(Resources::styleSheet());

    const QString directory = parser.value(QStringLiteral("out"));
    QDir().mkpath(directory);
    shots::Shooter shooter(parser.value(QStringLiteral("lang")), directory);
    const QStringList wanted = parser.positionalArguments();
    int failures = 0;
    for (const auto &scene : qAsConst(all)) {
        if (!wanted.isEmpty() && !wanted.contains(scene.name))
            continue;
        if (!scene.run(shooter)) {
            out << "scene " << scene.name << " failed\n";
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
