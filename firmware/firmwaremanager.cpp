/*
 * Keeps the library of firmware .web files in the web server's firmware directory, grouped by
 * model, and decides which file a device gets next. Names are split at '_' into fields: field 1 is
 * the model, field 7 the version whose last '.' piece is the svn, field 10 says Stable or
 * Transition, and field 11 numbers a Transition step. load rebuilds m_library and reuses cached
 * MD5 digests of files that look unchanged. lookup, isLatest and chooseFirmware read only that
 * library, so they see the files as of the last load.
 */
#include "firmware/firmwaremanager.h"

#include "firmware/firmwarelog.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <algorithm>

namespace norvik::regist {

namespace {

const QLatin1String FirmwareSuffix("web");
const QLatin1String StableMark("Stable");
const QLatin1String TransitionMark("Transition");

// An import name has 10 fields, and adding "_Stable" makes the 11-field form:
// a_M_c_d_e_f_g_1.2.345_i_j.web becomes a_M_c_d_e_f_g_1.2.345_i_j_Stable.web, model M, svn 345.
constexpr int ModelField = 1;
constexpr int VersionField = 7;
constexpr int KindField = 10;
constexpr int TransitionField = 11;
constexpr int ImportFieldCount = 10;
constexpr int StableFieldCount = 11;
constexpr int TransitionFieldCount = 12;

constexpr int LongestServableName = 255;
// File systems stamp times from a coarse clock: a file changed this close to the moment it was
// hashed may change again without a new stamp, so its digest is not reused.
constexpr qint64 RacyChangeMs = 2000;

// The part of a file name before its last '.', and the text after it.
QString baseOf(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

QString suffixOf(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

// The part of a file name before its last '.', split into the fields of a firmware name.
QStringList nameFields(const QString &fileName)
{
    return baseOf(fileName).split(QLatin1Char('_'));
}

bool isServableCharacter(QChar c, bool first)
{
    const ushort u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
        return true;
    // '.' is refused only as the first character, so a name such as ".web" is never servable.
    return u == '_' || u == '+' || u == '~' || u == '-' || (u == '.' && !first);
}

// The revision is the last '.'-separated piece of the version field.
quint32 svnOf(const QString &version, bool *ok)
{
    // "1.2.345" gives 345, and so does "345" alone; an empty last piece, a negative number or a
    // value beyond 32 bits sets ok false.
    return version.section(QLatin1Char('.'), -1).toUInt(ok, 10);
}

} // namespace

// Streams the file through the digest so that large images are never held in memory whole. A file
// that cannot be opened digests as empty content.
QString FirmwareManager::md5Of(const QString &path)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

FirmwareManager::FirmwareManager(QObject *parent)
    : FirmwareManager(QCoreApplication::applicationDirPath(), parent)
{
}

FirmwareManager::FirmwareManager(const QString &applicationDir, QObject *parent)
    : QObject(parent), m_applicationDir(applicationDir), m_modelTable(norvik::regist::modelTable()),
      m_digester(&FirmwareManager::md5Of), m_clock(&QDateTime::currentDateTimeUtc)
{
}

void FirmwareManager::setClock(Clock clock)
{
    // A null function restores the system UTC clock, so m_clock is always callable.
    m_clock = clock ? std::move(clock) : Clock(&QDateTime::currentDateTimeUtc);
}

void FirmwareManager::setDigester(Digester digester)
{
    // Cached digests came from the previous digester, so they are dropped.
    m_digester = digester ? std::move(digester) : Digester(&FirmwareManager::md5Of);
    m_digests.clear();
}

QDir FirmwareManager::firmwareDir() const
{
    const QString path
            = QDir(m_applicationDir).filePath(QStringLiteral("webserver/routes/build_firmwares"));
    // The directory is created on demand, so even this const call can create it; mkpath's result
    // is only logged.
    if (!QFileInfo(path).isDir()) {
        const bool made = QDir().mkpath(path);
        qCDebug(lcFirmware) << "[Make path]" << path << made;
    }
    return QDir(path);
}

void FirmwareManager::load()
{
    m_library.clear();
    // seen gets an entry for each file hashed or reused now. Swapping it in at the end drops cache
    // entries of files that are gone or were skipped.
    QHash<QString, CachedDigest> seen;
    // Entries come sorted by name ignoring case, so of two files with the same model and svn the
    // earlier one is kept.
    const QFileInfoList entries = firmwareDir().entryInfoList(
            { QStringLiteral("*.web") }, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        bool ok = false;
        FirmwareInfo info = parseFileName(entry.fileName(), &ok);
        if (!ok)
            continue;
        if (!isServableName(info.fileName)) {
            // Offered to an AP, it would be answered 404 and the upgrade would fail unexplained.
            qCWarning(lcFirmware).noquote()
                    << "firmware file skipped, the web server does not serve its name:"
                    << info.fileName;
            continue;
        }
        FirmwareList &list = m_library[info.model];
        const bool duplicate
                = std::any_of(list.cbegin(), list.cend(),
                              [&info](const FirmwareInfo &known) { return known.svn == info.svn; });
        // Duplicates are skipped before hashing, so they cost no read and get no cache entry.
        if (duplicate)
            continue;
        info.md5 = digestOf(entry, &seen);
        list.append(info);
    }
    // Files gone from the directory leave the cache too.
    m_digests.swap(seen);
}

QString FirmwareManager::digestOf(const QFileInfo &file, QHash<QString, CachedDigest> *seen)
{
    const QString path = file.absoluteFilePath();
    CachedDigest current;
    current.size = file.size();
    current.modified = file.lastModified();
    current.metadataChanged = file.metadataChangeTime();
    const auto cached = m_digests.constFind(path);
    // Reuse needs a digest marked reusable plus equal size, modification time and metadata change
    // time; any differing stamp means a fresh hash.
    if (cached != m_digests.cend() && cached->reusable && cached->size == current.size
        && cached->modified == current.modified
        && cached->metadataChanged == current.metadataChanged) {
        current.md5 = cached->md5;
        current.reusable = true;
    } else {
        // The clock is read before hashing so a long hash cannot widen the gap. If metadata
        // changed at 12.5 s and hashing starts at 13.0 s, the gap is 500 ms, not above 2000, so
        // the next load hashes again.
        const QDateTime hashedAt = m_clock();
        current.md5 = m_digester(path);
        current.reusable = current.metadataChanged.isValid()
                && current.metadataChanged.msecsTo(hashedAt) > RacyChangeMs;
    }
    seen->insert(path, current);
    return current.md5;
}

FirmwareInfo FirmwareManager::parseFile(const QFileInfo &file, bool *ok)
{
    FirmwareInfo info = parseFileName(file.fileName(), ok);
    // Only a name without the web suffix leaves fileName empty and skips the read; a web file
    // whose fields do not parse is still hashed, with ok false.
    if (info.fileName.isEmpty())
        return info;
    info.md5 = md5Of(file.filePath());
    return info;
}

FirmwareInfo FirmwareManager::parseFileName(const QString &fileName, bool *ok)
{
    bool valid = false;
    FirmwareInfo info;
    // The suffix test is case-sensitive. A Stable name is valid when its svn parses; a Transition
    // name also needs a decimal step number. Any other count or mark leaves ok false but keeps
    // fileName.
    if (suffixOf(fileName) == FirmwareSuffix) {
        info.fileName = fileName;
        const QStringList fields = nameFields(fileName);
        if (fields.size() == StableFieldCount && fields.at(KindField) == StableMark) {
            info.svn = svnOf(fields.at(VersionField), &valid);
            info.model = fields.at(ModelField);
            info.stable = true;
        } else if (fields.size() == TransitionFieldCount
                   && fields.at(KindField) == TransitionMark) {
            bool svnOk = false;
            bool transitionOk = false;
            info.svn = svnOf(fields.at(VersionField), &svnOk);
            info.transition = fields.at(TransitionField).toInt(&transitionOk, 10);
            info.model = fields.at(ModelField);
            valid = svnOk && transitionOk;
        }
    }
    if (ok)
        *ok = valid;
    return info;
}

QString FirmwareManager::importedName(const QString &sourceFileName)
{
    const QStringList fields = nameFields(sourceFileName);
    bool svnOk = false;
    // Exactly 10 fields and a numeric svn are required; the svn is only checked, not kept.
    if (suffixOf(sourceFileName) == FirmwareSuffix && fields.size() == ImportFieldCount)
        svnOf(fields.at(VersionField), &svnOk);
    if (!svnOk)
        return QString();
    const QString name = baseOf(sourceFileName) + QStringLiteral("_Stable.web");
    // "_Stable" adds 7 characters: a 250-character source name passes the field test, but its
    // library name has 257 characters and is refused.
    return isServableName(name) ? name : QString();
}

bool FirmwareManager::isServableName(const QString &fileName)
{
    if (fileName.isEmpty() || fileName.size() > LongestServableName)
        return false;
    for (int i = 0; i < fileName.size(); ++i) {
        if (!isServableCharacter(fileName.at(i), i == 0))
            return false;
    }
    return true;
}

QString FirmwareManager::libraryKey(const QString &code) const
{
    // A code that is already a library key is used as is. Otherwise the first model table pair
    // with that device code gives the key, held in the library or not; no match gives empty text.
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
    // First in list order, which after load is the directory's name order.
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
    // Without Transition files the Stable file goes to any device whose svn differs from it,
    // higher or lower.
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
    // current stays 0 when no step carries the device's svn.
    qint32 current = 0;
    for (auto it = chain.cbegin(); it != chain.cend(); ++it) {
        if (it.value().svn == svn) {
            current = it.key();
            break;
        }
    }

    // The chain is not empty here. With steps 1 (svn 100) and 2 (svn 200) and Stable svn 300, svn
    // 100 gets step 2 and svn 200, at the last step, gets the Stable file. An svn matching no step
    // gets step 1 unless a step numbered 0 exists.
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
        // At the last step an answer needs a Stable file; without one nothing is offered.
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
    // Only the model's first Stable file counts; a Transition svn never makes a device latest.
    return hasStable && stableRec.svn == svn;
}

bool FirmwareManager::hasModel(const QString &code) const
{
    // Unlike lookup, the model table is not consulted: only a code that is itself a library key
    // counts.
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
    // A name the web server would refuse could never be downloaded by an AP.
    const QString name = importedName(sourceInfo.fileName());
    if (name.isEmpty())
        return fail(tr("The file format is incorrect!"));
    const QStringList fields = nameFields(name);
    QDir dir = firmwareDir();
    const QString target = dir.absolutePath() + QLatin1Char('/') + name;
    const QString backup = target + QStringLiteral(".bak");
    qCDebug(lcFirmware) << target;

    // QFile::copy does not overwrite, so an existing file is moved aside, restored if the copy
    // fails and removed once it succeeds.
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
    // The library is still as of the last load. The model's previous Stable file is deleted when
    // its name differs, keeping one Stable file per model before load reads the new one.
    const FirmwareInfo old = firstStable(m_library.value(fields.at(ModelField)), &hasOld);
    if (hasOld && old.fileName != name)
        dir.remove(old.fileName);

    load();
    return true;
}

} // namespace norvik::regist
