#pragma once

#include <QList>
#include <QString>

namespace norvik::regist {
class Session;
} // namespace norvik::regist

namespace norvik::regist::cli {

// One thing the programs read or write at run time, and where this installation keeps it.
struct InstallPath
{
    QString label;
    QString path;
    bool required = false; // the programs cannot do their work without it
    bool found = false;
};

// What the programs beside the session's application folder use: the web server, Node.js, the
// firmware library, the product profile, the translations, and the user's own files.
QList<InstallPath> installPaths(const Session &session);

// A line per entry; missing required entries are marked.
QString formatInstallPaths(const QList<InstallPath> &paths);

} // namespace norvik::regist::cli
