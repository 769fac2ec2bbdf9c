/*
 * Wraps one named Qt SQL connection to a SQLite file. Each object draws its own connection name
 * from a process-wide counter, so several stores can be open at once. open() creates the folder
 * and the file, limits the file to its owner before SQLite opens it, turns on full synchronous
 * writes and runs the caller's schema. database() and isOpen() look the connection up by name
 * without opening it, and the destructor closes and removes it.
 */
#include "site/sitedatabase.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace norvik::regist {

namespace {

const QString DriverName = QStringLiteral("QSQLITE");

} // namespace

SiteDatabase::SiteDatabase()
{
    // Atomic, so objects built on different threads still get distinct names.
    static QAtomicInteger<quint64> serial;
    m_connection = QStringLiteral("halvard-site-%1").arg(serial.fetchAndAddRelaxed(1));
}

SiteDatabase::~SiteDatabase()
{
    // open() never got as far as adding the connection, so there is nothing to remove.
    if (!QSqlDatabase::contains(m_connection))
        return;
    // The handle is a temporary released before removeDatabase, which would otherwise find the
    // connection still in use.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

bool SiteDatabase::open(const QString &path, const QStringList &schema, QString *error)
{
    m_path = path;
    if (!QSqlDatabase::isDriverAvailable(DriverName)) {
        *error = tr("The site's files need Qt's SQLite driver (Debian: libqt5sql5-sqlite).");
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = tr("The folder of %1 cannot be created.").arg(path);
        return false;
    }
    // Commands and their results are the site's business alone. SQLite gives its journal the
    // mode of the database file.
    constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(path);
    // A missing file is created empty, so its permissions can be set before SQLite first writes
    // it.
    if (!file.exists() && !file.open(QIODevice::WriteOnly)) {
        *error = tr("%1 cannot be created: %2").arg(path, file.errorString());
        return false;
    }
    file.close();
    // Applied on every open, to an existing file as well as a new one.
    if (!file.setPermissions(OwnerOnly)) {
        *error = tr("%1 cannot be made private: %2").arg(path, file.errorString());
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(DriverName, m_connection);
    db.setDatabaseName(path);
    if (!db.open()) {
        *error = tr("%1 cannot be opened: %2").arg(path, db.lastError().text());
        return false;
    }
    // Full synchronous mode comes before the schema. On failure the connection is closed but stays
    // registered until the destructor.
    QStringList statements { QStringLiteral("PRAGMA synchronous = FULL") };
    statements << schema;
    for (const QString &statement : qAsConst(statements)) {
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            *error = tr("%1 cannot be used: %2").arg(path, query.lastError().text());
            db.close();
            return false;
        }
    }
    return true;
}

bool SiteDatabase::isOpen() const
{
    // Before open() there is no connection with this name, so presence is checked first.
    return QSqlDatabase::contains(m_connection)
            && QSqlDatabase::database(m_connection, false).isOpen();
}

QSqlDatabase SiteDatabase::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

} // namespace norvik::regist
