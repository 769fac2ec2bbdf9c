#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <functional>

class QWidget;

namespace norvik::regist::shots {

// What a scene gets to take its pictures: the language of this run and a camera.
class Shooter
{
public:
    Shooter(QString language, QString outputDirectory);

    QString language() const { return m_language; }
    // Added to the pictures' names, for a scene rendered at a scale factor other than its own.
    void setNameSuffix(const QString &suffix) { m_nameSuffix = suffix; }

    // Waits until the window is shown and painted, then saves it as <name>_<language>.png.
    bool shoot(QWidget *window, const QString &name);
    // Saves the given area of the screen (windows over windows) the same way.
    bool shootScreenArea(const QRect &area, const QString &name);
    // Runs the event loop until the condition holds or the time is up.
    bool waitFor(const std::function<bool()> &condition, int timeoutMs);
    // Runs the event loop for a while (animations, late layout).
    void settle(int ms);

private:
    QString path(const QString &name) const;

    QString m_language;
    QString m_outputDirectory;
    QString m_nameSuffix;
};

// A scene builds what it shows, takes its pictures and returns whether it managed to.
using SceneFunction = std::function<bool(Shooter &)>;

struct Scene
{
    QString name;
    SceneFunction run;
    // The scale factor the scene's pictures are made at (QT_SCALE_FACTOR, fixed per process).
    qreal scale = 1.0;
};

QList<Scene> &scenes();

// One static object per scene, in the scene's own source file:
//     const SceneRegistrar dialogs(QStringLiteral("dialogs"), [](Shooter &s) { ... });
struct SceneRegistrar
{
    SceneRegistrar(const QString &name, SceneFunction run, qreal scale = 1.0);
};

} // namespace norvik::regist::shots
