#pragma once

#include "firmware/firmwareinfo.h"
#include "firmware/modeltable.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QObject>
#include <QString>

namespace norvik::regist {

// The firmware files the tool hands out to APs, read from the directory the web server serves.
// Answers which file a device should get next, whether it is on its latest firmware, and imports
// new files (one Stable file per model).
class FirmwareManager final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(FirmwareManager)

public:
    using Library = QMap<QString, FirmwareList>;

    // Below the directory of the executable.
    explicit FirmwareManager(QObject *parent = nullptr);
    // Below applicationDir (tests and tools that keep their library elsewhere).
    explicit FirmwareManager(const QString &applicationDir, QObject *parent = nullptr);

    // webserver/routes/build_firmwares below the application directory, created when missing.
    QDir firmwareDir() const;

    // Re-reads the firmware directory into the library.
    void load();

    static FirmwareInfo parseFile(const QFileInfo &file, bool *ok);
    QString libraryKey(const QString &code) const;
    static FirmwareInfo firstStable(const FirmwareList &list, bool *found);
    static bool hasTransition(const FirmwareList &list);
    // The file a device running svn is to get next from list.
    static FirmwareInfo chooseFirmware(const FirmwareList &list, quint32 svn, bool *found);
    FirmwareInfo lookup(const QString &code, quint32 svn, bool *found) const;
    bool isLatest(const QString &code, quint32 svn) const;
    bool hasModel(const QString &code) const;

    // Copies a 10-field firmware file into the library as its model's Stable file.
    bool importFile(const QString &source, QString *error);

    const Library &library() const { return m_library; }
    const ModelTable &modelTable() const { return m_modelTable; }
    QString applicationDir() const { return m_applicationDir; }

private:
    QString m_applicationDir;
    Library m_library;
    ModelTable m_modelTable;
};

} // namespace norvik::regist
