#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace norvik::regist {

// One firmware file of the library, as read from its name and content.
struct FirmwareInfo
{
    QString fileName; // name with suffix, no directory
    quint32 svn = 0; // firmware revision
    QString model; // library model code
    bool stable = false; // a final image; false for an intermediate ("Transition") one
    qint32 transition = 0; // position in the upgrade chain; 0 for Stable files
    QString md5; // 32 lower-case hexadecimal characters

    bool operator==(const FirmwareInfo &other) const
    {
        return fileName == other.fileName && svn == other.svn && model == other.model
                && stable == other.stable && transition == other.transition && md5 == other.md5;
    }
    bool operator!=(const FirmwareInfo &other) const { return !(*this == other); }
};

using FirmwareList = QList<FirmwareInfo>;

} // namespace norvik::regist

Q_DECLARE_METATYPE(norvik::regist::FirmwareInfo)
