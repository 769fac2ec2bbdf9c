/*
 * Lists what an installation needs or keeps beside the session's application folder, each with
 * whether it is present, and lays the list out as aligned lines. installPaths gathers the entries
 * and tests each one's presence in its own way. formatInstallPaths sizes one label column from the
 * longest label and marks what is absent.
 */
#include "tools/halvard-cli/installpaths.h"

#include "core/session.h"
#include "firmware/webprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>

namespace norvik::regist::cli {

namespace {

// The label is translated here at run time; the callers mark it with QT_TRANSLATE_NOOP so that it
// is still extracted. The path is cleaned of doubled separators and "." or ".." parts.
InstallPath entry(const char *label, const QString &path, bool required, bool found)
{
    return { QCoreApplication::translate("halvard-cli", label), QDir::cleanPath(path), required,
             found };
}

} // namespace

QList<InstallPath> installPaths(const Session &session)
{
    const QString applicationDir = session.applicationDir();
    const QDir app(applicationDir);
    const QString webDir = app.filePath(QStringLiteral("webserver"));
    const QString node = WebProcess::nodeProgram(webDir);
    const QString firmware = app.filePath(QStringLiteral("webserver/routes/build_firmwares"));
    const QString profile = app.filePath(QStringLiteral("resource/info.ini"));
    const QString translations = app.filePath(QStringLiteral("translations"));
    // The file that a default-constructed QSettings uses for this application.
    const QString settings = QSettings().fileName();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // Only compiled catalogues (*.qm) count, so a translations folder holding none is reported as
    // missing.
    const QStringList catalogues = QDir(translations).entryList({ QStringLiteral("*.qm") });

    return {
        entry(QT_TRANSLATE_NOOP("halvard-cli", "Program folder"), applicationDir, true,
              app.exists()),
        entry(QT_TRANSLATE_NOOP("halvard-cli", "Firmware web server"), webDir, true,
              QFileInfo::exists(webDir + QStringLiteral("/bin/www"))
                      && QFileInfo::exists(webDir
                                           + QStringLiteral("/node_modules/forever/bin/forever"))),
        entry(QT_TRANSLATE_NOOP("halvard-cli", "Node.js"), node, true,
              QFileInfo(node).isExecutable()),
        entry(QT_TRANSLATE_NOOP("halvard-cli", "Firmware library"),
              QFileInfo(firmware).canonicalFilePath().isEmpty()
                      ? firmware
                      : QFileInfo(firmware).canonicalFilePath(),
              true, QFileInfo(firmware).isDir()),
        entry(QT_TRANSLATE_NOOP("halvard-cli", "Product profile"), profile, true,
              QFileInfo(profile).isFile()),
        entry(QT_TRANSLATE_NOOP("halvard-cli", "Translations"), translations, true,
              !catalogues.isEmpty()),
        entry(QT_TRANSLATE_NOOP("halvard-cli", "Settings"), settings, false,
              QFileInfo::exists(settings)),
        entry(QT_TRANSLATE_NOOP("halvard-cli", "Web server state"), WebProcess::foreverRoot(webDir),
              false, QFileInfo::exists(WebProcess::foreverRoot(webDir))),
        entry(QT_TRANSLATE_NOOP("halvard-cli", "User data"), data, false, QFileInfo::exists(data)),
    };
}

QString formatInstallPaths(const QList<InstallPath> &paths)
{
    // width is the longest label, and the column is width + 2 to hold the colon and a space;
    // labels of 7 and 14 characters give a 16-wide column.
    int width = 0;
    for (const InstallPath &p : paths)
        width = std::max(width, int(p.label.size()));
    QString out;
    for (const InstallPath &p : paths) {
        QString state;
        // A found entry gets no mark; a missing one is marked MISSING if required, else not yet
        // created.
        if (!p.found)
            state = p.required ? QCoreApplication::translate("halvard-cli", "  (MISSING)")
                               : QCoreApplication::translate("halvard-cli", "  (not yet created)");
        out += QString(p.label + QLatin1Char(':')).leftJustified(width + 2) + p.path + state
                + QLatin1Char('\n');
    }
    return out;
}

} // namespace norvik::regist::cli
