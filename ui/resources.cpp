#include "ui/resources.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPixmap>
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

void Resources::enableHighDpiScaling()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

QPixmap Resources::sharpPicture(const QPixmap &source, const QSize &size)
{
    // The largest ratio of all screens: a window may move to any of them.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap picture = source.scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(ratio);
    return picture;
}

} // namespace norvik::regist
