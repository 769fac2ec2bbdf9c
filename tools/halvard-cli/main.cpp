/*
 * Entry point of the command-line tool: it parses the options and dispatches on the command. Help,
 * history, config, maintenance and paths run to completion and return their status directly. Watch
 * and every other command first install the product's and the tests' timing overrides and the log
 * filter. They then run in the event loop until their finished signal exits it with the status.
 */
#include "common/applicationidentity.h"
#include "common/timings.h"
#include "core/coretypes.h"
#include "core/session.h"
#include "settings/productprofile.h"
#include "tools/halvard-cli/clioptions.h"
#include "tools/halvard-cli/clisession.h"
#include "tools/halvard-cli/configcommand.h"
#include "tools/halvard-cli/historyreport.h"
#include "tools/halvard-cli/installpaths.h"
#include "tools/halvard-cli/watchcommand.h"

#include <QCoreApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QTextStream>
#include <QTranslator>

#include <algorithm>
#include <cstdio>

using namespace norvik::regist;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    ApplicationIdentity::apply();
    registerCoreMetaTypes();

    // Texts in the user's language when a translation ships beside the program.
    QTranslator translator;
    // Looks in the translations folder beside the binary for a catalogue named from "Corvane", "_"
    // and the locale's UI languages, such as Corvane_de.qm; with no match the untranslated texts
    // stay.
    if (translator.load(QLocale(), QStringLiteral("Corvane"), QStringLiteral("_"),
                        QCoreApplication::applicationDirPath() + QStringLiteral("/translations")))
        QCoreApplication::installTranslator(&translator);

    QTextStream out(stdout);
    QTextStream err(stderr);

    cli::Options options;
    QString error;
    // The program name is dropped from the arguments, and a parse failure exits with the usage
    // status before any session is made.
    if (!cli::parseOptions(app.arguments().mid(1), &options, &error)) {
        err << error << Qt::endl;
        return cli::CliSession::ExitUsage;
    }
    if (options.command == cli::Command::Help) {
        out << cli::usageText();
        return cli::CliSession::ExitOk;
    }
    if (options.command == cli::Command::History)
        return cli::printHistory(options, out, err);
    if (options.command == cli::Command::Config)
        return cli::runConfigCommand(options, out, err);
    if (options.command == cli::Command::Maintenance)
        return cli::runMaintenance(options, out);
    // Paths fails only when a required entry is missing; optional entries that are absent do not
    // change the status.
    if (options.command == cli::Command::Paths) {
        SessionSetup setup;
        setup.applicationDir = options.appDir;
        const Session session(setup);
        const QList<cli::InstallPath> paths = cli::installPaths(session);
        out << cli::formatInstallPaths(paths);
        const bool complete
                = std::all_of(paths.cbegin(), paths.cend(),
                              [](const cli::InstallPath &p) { return p.found || !p.required; });
        return complete ? cli::CliSession::ExitOk : cli::CliSession::ExitFailed;
    }

    // The product's upgrade deadlines, as the window runs them.
    Timings profiled = timings();
    ProductProfile::readUpgradeTimings(
            ProductProfile::resourceDirectory() + QStringLiteral("/info.ini"), &profiled);
    overrideTimings(profiled);

    // The system tests shorten the waits through this; nothing else sets it.
    const QString testTimings = qEnvironmentVariable("HALVARD_TEST_TIMINGS");
    // The test override is parsed over the timings as they stand after the profile, so it wins
    // over the profile; a malformed value ends with the usage status.
    if (!testTimings.isEmpty()) {
        Timings shortened = timings();
        if (!parseTimings(testTimings, &shortened, &error)) {
            err << error << Qt::endl;
            return cli::CliSession::ExitUsage;
        }
        overrideTimings(shortened);
    }

    // The debug log speaks of every datagram; a terminal user wants the results.
    if (!options.verbose && qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("halvard.*.debug=false"));

    if (options.command == cli::Command::Watch) {
        cli::WatchCommand watch(options, &out, &err);
        // finished is connected before start, so a status emitted while start runs still ends the
        // loop; WatchCommand queues that emission, so it arrives once exec is running.
        QObject::connect(&watch, &cli::WatchCommand::finished, &app, &QCoreApplication::exit);
        watch.start();
        return app.exec();
    }

    // Every remaining command goes through CliSession and ends the same way.
    cli::CliSession session(options, &out, &err);
    QObject::connect(&session, &cli::CliSession::finished, &app, &QCoreApplication::exit);
    session.start();
    return app.exec();
}
