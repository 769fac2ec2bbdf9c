#include "ui/resources.h"

#include <QFile>
#include <QFont>
#include <QString>

static void registerHalvardResources()
{
    Q_INIT_RESOURCE(halvard);
}

namespace norvik::regist {

void Resources::ensureLoaded()
{
    static const bool loaded = [] {
        registerHalvardResources();
        // The style sheet names a Windows font; elsewhere a CJK-capable font stands in so that
        // Chinese renders.
        QFont::insertSubstitutions(
                QStringLiteral("Microsoft YaHei"),
                { QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei") });
        return true;
    }();
    Q_UNUSED(loaded)
}

QString Resources::styleSheet()
{
    ensureLoaded();
    QFile file(QStringLiteral(":/radoRI.qss"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace norvik::regist
