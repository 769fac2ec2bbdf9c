#pragma once

#include "firmware/firmwareinfo.h"
#include "firmware/modeltable.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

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
    // What a library file's name says (fileName, svn, model, stable, transition); md5 stays empty.
    static FirmwareInfo parseFileName(const QString &fileName, bool *ok);
    // The library name an import of sourceFileName stores, or empty text when the name is refused.
    static QString importedName(const QString &sourceFileName);
    // True for a name the web server hands out: ASCII letters, digits and ". _ + ~ -", not
    // starting with '.', at most 255 characters.
    static bool isServableName(const QString &fileName);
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

    // Computes a file's MD5 as 32 lower-case hexadecimal characters. Replaceable so that tests see
    // which files a load reads.
    using Digester = std::function<QString(const QString &path)>;
    void setDigester(Digester digester);
    static QString md5Of(const QString &path);
    // The time a digest is computed at; replaceable so that tests can let files age.
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock);

private:
    // A file's digest with what identified its content when it was computed.
    struct CachedDigest
    {
        qint64 size = -1;
        QDateTime modified;
        QDateTime metadataChanged;
        QString md5;
        bool reusable = false;
    };

    // The digest of a file, computed again only when its size or times differ from the cached ones.
    QString digestOf(const QFileInfo &file, QHash<QString, CachedDigest> *seen);

    QString m_applicationDir;
    Library m_library;
    ModelTable m_modelTable;
    QHash<QString, CachedDigest> m_digests; // by absolute path
    Digester m_digester;
    Clock m_clock;
};

} // namespace norvik::regist
