/*
 * Entry point of the screenshot tool: it parses the options, sets the language, translations and
 * private settings, then runs each chosen scene with one Shooter and counts failures. The scale
 * factor is read from the raw arguments and put into QT_SCALE_FACTOR before QApplication is built.
 * A scene whose own factor differs from this process's is handed to a child copy of the program
 * started with --scale, and the child's exit code counts as that scene's result. The process exits
 * with 1 if any scene failed.
 */
#include "scene.h"

#include "settings/productprofile.h"
#include "settings/translatormanager.h"
#include "ui/resources.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace norvik::regist;

namespace {

// The scale factor asked for on the command line, empty without one. Read before the application
// exists, which fixes the factor for the whole process.
QByteArray scaleArgument(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        // A trailing "--scale" with no value after it is ignored and the search goes on.
        if (argument == "--scale" && i + 1 < argc)
            return QByteArray(argv[i + 1]);
        // "--scale=1.5" yields "1.5".
        if (argument.startsWith("--scale="))
            return argument.mid(int(qstrlen("--scale=")));
    }
    return QByteArray();
}

} // namespace

// uishots [--lang en|zh_CN|...] [--out DIR] [--scale FACTOR] [--list] [SCENE...]
// A scene made at another scale factor than this process's runs in a copy of the program started
// at its factor; with --scale given, every scene asked for runs at that factor, its pictures named
// NAME_xFACTOR_LANG.png unless the factor is the scene's own.
int main(int argc, char *argv[])
{
    const QByteArray scaleGiven = scaleArgument(argc, argv);
    if (!scaleGiven.isEmpty())
        qputenv("QT_SCALE_FACTOR", scaleGiven);
    Resources::enableHighDpiScaling();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("lang"), QStringLiteral("Language of the texts."),
                       QStringLiteral("locale"), QStringLiteral("en") });
    parser.addOption({ QStringLiteral("out"), QStringLiteral("Folder for the pictures."),
                       QStringLiteral("dir"), QStringLiteral("docs/screenshots") });
    parser.addOption({ QStringLiteral("scale"),
                       QStringLiteral("Scale factor of the window (QT_SCALE_FACTOR)."),
                       QStringLiteral("factor") });
    parser.addOption({ QStringLiteral("list"), QStringLiteral("List the scenes.") });
    parser.addPositionalArgument(QStringLiteral("scene"),
                                 QStringLiteral("Scenes to render (all by default)."));
    parser.process(app);

    QTextStream out(stdout);
    auto &all = shots::scenes();
    // Sorting by name makes --list and the run order alphabetical, whatever order the static
    // registrars in the various files ran in.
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
    // English is switched to by the name "English", other languages by their native name. The same
    // string is stored below as the language setting.
    const QString language = locale.language() == QLocale::English ? QStringLiteral("English")
                                                                   : locale.nativeLanguageName();
    translations.switchLanguage(language);
    // The windows restore the user's language choice: give them this run's, in settings of our own.
    QTemporaryDir settingsDirectory;
    // User-scope settings of the native format now live in a temporary folder that is removed when
    // main returns, so this run's writes stay out of the operator's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDirectory.path());
    QSettings(QStringLiteral("Pellwick"), QStringLiteral("Halvard"))
            .setValue(QStringLiteral("language"), language);
    Resources::ensureLoaded();
    app.setStyleSheet(Resources::styleSheet());

    const QString directory = parser.value(QStringLiteral("out"));
    QDir().mkpath(directory);
    shots::Shooter shooter(parser.value(QStringLiteral("lang")), directory);
    const QStringList wanted = parser.positionalArguments();
    // Without --scale this process runs at 1.0; a value that does not parse gives 0.
    const qreal scale = scaleGiven.isEmpty() ? 1.0 : scaleGiven.toDouble();
    int failures = 0;
    for (const auto &scene : qAsConst(all)) {
        if (!wanted.isEmpty() && !wanted.contains(scene.name))
            continue;
        const bool ownScale = qFuzzyCompare(scene.scale, scale);
        // Without --scale, a scene at 1.5 is run as a child with "--scale 1.5 NAME". In that child
        // the factors match, so the scene runs in place with no suffix and no further child.
        if (!ownScale && scaleGiven.isEmpty()) {
            const QStringList arguments { QStringLiteral("--lang"),
                                          parser.value(QStringLiteral("lang")),
                                          QStringLiteral("--out"),
                                          directory,
                                          QStringLiteral("--scale"),
                                          QString::number(scene.scale),
                                          scene.name };
            // Flushed so that everything printed so far comes before the child's output.
            out.flush();
            // The call blocks until the child ends; a child that crashes or cannot start also
            // returns non-zero.
            if (QProcess::execute(QCoreApplication::applicationFilePath(), arguments) != 0) {
                out << "scene " << scene.name << " failed\n";
                ++failures;
            }
            continue;
        }
        // The suffix is the raw argument text: "--scale 2" on a 1.0 scene gives "_x2", so
        // panel_single becomes panel_single_x2_en.png.
        shooter.setNameSuffix(ownScale ? QString()
                                       : QStringLiteral("_x") + QString::fromLatin1(scaleGiven));
        if (!scene.run(shooter)) {
            out << "scene " << scene.name << " failed\n";
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
