#pragma once

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace norvik::regist {

// The SQLite file of one of the agent's stores (ledger, spool): created readable by its owner
// only, written through to the disk before a call returns, closed with the object.
class SiteDatabase final
{
    Q_DECLARE_TR_FUNCTIONS(SiteDatabase)
    Q_DISABLE_COPY(SiteDatabase)

public:
    SiteDatabase();
    ~SiteDatabase();

    // Opens (creating) path and runs the schema statements; false with a translated reason.
    bool open(const QString &path, const QStringList &schema, QString *error);
    bool isOpen() const;
    QSqlDatabase database() const;
    QString path() const { return m_path; }

private:
    QString m_connection;
    QString m_path;
};

} // namespace norvik::regist
