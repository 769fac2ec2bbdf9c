#pragma once

#include <QCoreApplication>
#include <QString>

namespace norvik::regist {

// Opens the history file for one database connection and brings it to the current layout: a new
// file gets the tables, an older one is migrated in place, and operations left running by a
// writer process that is gone are marked interrupted. A file that cannot be read, or that a newer
// version wrote, is renamed and a new history is started; it is never emptied in place.
// Everything runs on the thread that uses the connection.
class HistorySchema final
{
    // The texts belong to the history the operator sees.
    Q_DECLARE_TR_FUNCTIONS(OperationHistory)
    Q_DISABLE_COPY(HistorySchema)

public:
    static constexpr int Version = 4;

    // connection: the name of the QSqlDatabase connection to add; writerPid: the process whose
    // running operations are left alone.
    HistorySchema(const QString &path, const QString &connection, qint64 writerPid);

    // Opens or creates the file. False when no history can be kept (error in *error). A file that
    // had to be set aside is reported in *notice.
    bool open(QString *error, QString *notice);
    // Closes and removes the connection, if it was added.
    static void close(const QString &connection);

private:
    bool openFile(QString *error);
    bool restrictToOwner(QString *error);
    bool checkFile(QString *problem);
    bool setAside(const QString &reason, QString *notice, QString *error);
    bool createSchema(QString *error);
    void markInterrupted();

    QString m_path;
    QString m_connection;
    qint64 m_writerPid;
    int m_fileVersion = 0;
};

} // namespace norvik::regist
