/*
 * Registers the "dialogs" scene, which shoots a plain message and a confirmation with its cancel
 * button, each placed at its own point on the screen.
 */
#include "scene.h"

#include "ui/basedialog.h"

#include <QCoreApplication>

namespace norvik::regist::shots {

namespace {

// The texts are the window's own, so that a translated run shows the translated dialogs.
const SceneRegistrar dialogs(QStringLiteral("dialogs"), [](Shooter &shooter) {
    BaseDialog message;
    message.setMessageText(QCoreApplication::translate(
            "norvik::regist::NetworkInterfacesManager",
            "There are two or more network cards, please turn off and keep one."));
    message.move(120, 120);
    bool ok = shooter.shoot(&message, QStringLiteral("dialog_message"));

    BaseDialog confirmation;
    confirmation.setCancelVisible(true);
    confirmation.setMessageText(QCoreApplication::translate("norvik::regist::BatchCommands",
                                                            "Are you sure to reboot the devices?"));
    confirmation.move(520, 120);
    // The second shot is taken even when the first failed, and the scene reports success only if
    // both did.
    ok = shooter.shoot(&confirmation, QStringLiteral("dialog_confirmation")) && ok;
    return ok;
});

} // namespace

} // namespace norvik::regist::shots
