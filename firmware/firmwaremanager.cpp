#include "firmware/firmwaremanager.h"

#include "firmware/firmwarelog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <algorithm>

namespace norvik::regist {

namespace {

const QLatin1String firmwareSuffix("web");
const QLatin1String stableMark("Stable");
const QLatin1String transitionMark("Transition");

constexpr int modelField = 1;
constexpr int versionField = 7;
constexpr int kindField = 10;
constexpr int transitionField = 11;
constexpr int importFieldCount = 10;
constexpr int stableFieldCount = 11;
constexpr int transitionFieldCount = 12;

// The part of a file name before its last '.', split into the fields of a firmware name.
QStringList nameFields(const QFileInfo &file)
{
    return file.completeBaseName().split(QLatin1Char('_'));
}

// The revision is the last '.'-separated piece of the version field.
quint32 svnOf(const QString &versionField, bool *ok)
{
    return versionField.section(QLatin1Char('.'), -1).toUInt(ok, 10);
}

// Streams the file through the digest so that large images are never held in memory whole. A file
// that cannot be opened digests as empty content.
QString md5Of(const QString &path)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

FirmwareManager::FirmwareManager(QObject *parent)
    : FirmwareManager(QCoreApplication::applicationDirPath(), parent)
{
}

FirmwareManager::FirmwareManager(const QString &applicationDir, QObject *parent)
    : QObject(parent), m_applicationDir(applicationDir), m_modelTable(norvik::regist::modelTable())
{
}

QDir FirmwareManager::firmwareDir() const
{
    const QString path
            = QDir(m_applicationDir).filePath(QStringLiteral("webserver/routes/build_firmwares"));
    if (!QFileInfo(path).isDir()) {
        const bool made = QDir().mkpath(path);
        qCDebug(lcFirmware) << "[Make path]" << path << made;
    }
    return QDir(path);
}

void FirmwareManager::load()
{
    m_library.clear();
    const QFileInfoList entries = firmwareDir().entryInfoList(
            { QStringLiteral("*.web") }, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        bool ok = false;
        const FirmwareInfo info = parseFile(entry, &ok);
        if (!ok)
            continue;
        FirmwareList &list = m_library[info.model];
        const bool duplicate
                = std::any_of(list.cbegin(), list.cend(),
                              [&info](const FirmwareInfo &known) { return known.svn == info.svn; });
        if (!duplicate)
            list.append(info);
    }
}

FirmwareInfo FirmwareManager::parseFile(const QFileInfo &file, bool *ok)
{
    bool valid = false;
    FirmwareInfo info;
    if (file.suffix() == firmwareSuffix) {
        info.fileName = file.fileName();
        info.md5 = md5Of(file.filePath());
        const QStringList fields = nameFields(file);
        if (fields.size() == stableFieldCount && fields.at(kindField) == stableMark) {
            info.svn = svnOf(fields.at(versionField), &valid);
            info.model = fields.at(modelField);
            info.stable = true;
        } else if (fields.size() == transitionFieldCount
                   && fields.at(kindField) == transitionMark) {
            bool svnOk = false;
            bool transitionOk = false;
            info.svn = svnOf(fields.at(versionField), &svnOk);
            info.transition = fields.at(transitionField).toInt(&transitionOk, 10);
            info.model = fields.at(modelField);
            valid = svnOk && transitionOk;
        }
    }
    if (ok)
        *ok = valid;
    return info;
}

QString FirmwareManager::libraryKey(const QString &code) const
{
    if (m_library.contains(code))
        return code;
    for (const auto &entry : m_modelTable) {
        if (entry.first == code)
            return entry.second;
    }
    return QString();
}

FirmwareInfo FirmwareManager::firstStable(const FirmwareList &list, bool *found)
{
    const auto it = std::find_if(list.cbegin(), list.cend(),
                                 [](const FirmwareInfo &info) { return info.stable; });
    if (found)
        *found = it != list.cend();
    return it != list.cend() ? *it : FirmwareInfo();
}

bool FirmwareManager::hasTransition(const FirmwareList &list)
{
    return std::any_of(list.cbegin(), list.cend(),
                       [](const FirmwareInfo &info) { return !info.stable; });
}

FirmwareInfo FirmwareManager::chooseFirmware(const FirmwareList &list, quint32 svn, bool *found)
{
    bool ignored = false;
    bool &result = found ? *found : ignored;
    result = false;
    if (list.isEmpty())
        return FirmwareInfo();

    bool hasStable = false;
    const FirmwareInfo stableRec = firstStable(list, &hasStable);
    if (!hasTransition(list)) {
        result = hasStable && stableRec.svn != svn;
        return result ? stableRec : FirmwareInfo();
    }

    // Transition number -> record; a later file with the same number wins.
    QMap<qint32, FirmwareInfo> chain;
    for (const FirmwareInfo &info : list) {
        if (!info.stable)
            chain.insert(info.transition, info);
    }
    qint32 current = 0;
    for (auto it = chain.cbegin(); it != chain.cend(); ++it) {
        if (it.value().svn == svn) {
            current = it.key();
            break;
        }
    }

    const QList<qint32> keys = chain.keys();
    qint32 next = keys.first();
    bool atLast = false;
    const int position = keys.indexOf(current);
    if (position >= 0) {
        if (position == keys.size() - 1)
            atLast = true;
        else
            next = keys.at(position + 1);
    }

    if (atLast) {
        result = hasStable;
        return hasStable ? stableRec : FirmwareInfo();
    }
    result = true;
    return chain.value(next);
}

FirmwareInfo FirmwareManager::lookup(const QString &code, quint32 svn, bool *found) const
{
    const QString key = libraryKey(code);
    const FirmwareList list = key.isEmpty() ? FirmwareList() : m_library.value(key);
    if (list.isEmpty()) {
        if (found)
            *found = false;
        return FirmwareInfo();
    }
    return chooseFirmware(list, svn, found);
}

bool FirmwareManager::isLatest(const QString &code, quint32 svn) const
{
    bool hasStable = false;
    const FirmwareInfo stableRec = firstStable(m_library.value(libraryKey(code)), &hasStable);
    return hasStable && stableRec.svn == svn;
}

bool FirmwareManager::hasModel(const QString &code) const
{
    return !code.isEmpty() && m_library.contains(code);
}

bool FirmwareManager::importFile(const QString &source, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };

    const QFileInfo sourceInfo(source);
    const QStringList fields = nameFields(sourceInfo);
    bool svnOk = false;
    if (sourceInfo.suffix() == firmwareSuffix && fields.size() == importFieldCount)
        svnOf(fields.at(versionField), &svnOk);
    if (!svnOk)
        return fail(tr("The file format is incorrect!"));

    const QString name = sourceInfo.completeBaseName() + QStringLiteral("_Stable.web");
    QDir dir = firmwareDir();
    const QString target = dir.absolutePath() + QLatin1Char('/') + name;
    const QString backup = target + QStringLiteral(".bak");
    qCDebug(lcFirmware) << target;

    if (QFile::exists(target)) {
        // A backup left by an interrupted import would block the rename below for good.
        QFile::remove(backup);
        if (!QFile::rename(target, backup))
            return fail(tr("The file upload failed!"));
    }
    if (!QFile::copy(source, target)) {
        if (QFile::exists(backup))
            QFile::rename(backup, target);
        return fail(tr("The file upload failed!"));
    }
    if (QFile::exists(backup))
        QFile::remove(backup);

    bool hasOld = false;
    const FirmwareInfo old = firstStable(m_library.value(fields.at(modelField)), &hasOld);
    if (hasOld && old.fileName != name)
        dir.remove(old.fileName);

    load();
    return true;
}

} // namespace norvik::regist
