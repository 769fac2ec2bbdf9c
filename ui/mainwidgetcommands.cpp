#include "ui/mainwidget.h"

#include <QKeyEvent>

namespace norvik::regist {

void MainWidget::onUpdateAp(MAC) { }

void MainWidget::onRebootAll() { }

void MainWidget::onResetAll() { }

void MainWidget::onUpdateAll() { }

void MainWidget::onConfirmSetToAp(const QJsonObject &, ActionOperate) { }

void MainWidget::setAPNewIp(const QJsonObject &) { }

void MainWidget::onModifyApPassword(const QJsonObject &, ActionOperate) { }

void MainWidget::onApNameChanged(MAC, const QString &) { }

void MainWidget::onRegistAC(const QJsonObject &, ActionOperate, ServerType) { }

void MainWidget::onCancellationAC(const QJsonObject &, ActionOperate, ServerType) { }

void MainWidget::onAPLightControl(const QJsonObject &, ActionOperate) { }

void MainWidget::onApActionReturn(MAC, APAction, ActionResult) { }

void MainWidget::applySuccessDialog() { }

void MainWidget::onAcServiceMsg(const QString &) { }

void MainWidget::onUploadNewFireware() { }

void MainWidget::onLightControlAll() { }

void MainWidget::onRebootSchedule() { }

void MainWidget::onRowLightCodeChanged(MAC, LightControllerCode) { }

void MainWidget::showQueryDialog() { }

void MainWidget::showQueryResult(const QString &) { }

void MainWidget::showFindNextOrLastApInfo(MAC) { }

bool MainWidget::handleCommandKey(QKeyEvent *)
{
    return false;
}

} // namespace norvik::regist
