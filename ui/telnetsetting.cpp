/*
 * Dialog that runs its TelnetOperation member against the address picked in the combo box. Each of
 * the three buttons starts the operation with its own action. The operation's finished signal
 * writes the matching text to the status line. Changing the address clears that line, so an old
 * outcome is not shown for another AP.
 */
#include "ui/telnetsetting.h"

#include "ui/dialogframe.h"
#include "ui_telnetsetting.h"

namespace norvik::regist {

TelnetSetting::TelnetSetting(QWidget *parent) : QDialog(parent), m_ui(new Ui::telnet_setting)
{
    m_ui->setupUi(this);
    setupDialogFrame(this, m_ui->label_logo, m_ui->label_black, m_ui->pushButton_close);
    connect(m_ui->pushButtonQueryTelnet, &QPushButton::clicked, this,
            &TelnetSetting::onQueryTelnet);
    connect(m_ui->pushButtonCloseTelnet, &QPushButton::clicked, this,
            &TelnetSetting::onCloseTelnet);
    connect(m_ui->pushButtonOpenTelnet, &QPushButton::clicked, this, &TelnetSetting::onOpenTelnet);
    connect(&m_operation, &TelnetOperation::finished, this, &TelnetSetting::onFinished);
    connect(m_ui->comboBoxIp, &QComboBox::currentTextChanged, this, &TelnetSetting::onIpChanged);
}

TelnetSetting::~TelnetSetting() = default;

void TelnetSetting::setIpList(const QStringList &ips)
{
    m_ui->comboBoxIp->addItems(ips);
}

// Takes an int so that any Result value can be passed. Values outside the listed cases give an
// empty string, which clears the status line.
QString TelnetSetting::statusText(int res)
{
    switch (res) {
    case TelnetOperation::OperationSuccess:
        return tr("Successful operation!");
    case TelnetOperation::OperationFailed:
        return tr("Operation failed!");
    case TelnetOperation::OperationTimeout:
        return tr("Operation timeout!");
    case TelnetOperation::TelnetOpened:
        return tr("Telnet Opened!");
    case TelnetOperation::TelnetClosed:
        return tr("Telnet Closed!");
    case TelnetOperation::TelnetUnknown:
        return tr("Unkown error!");
    default:
        return QString();
    }
}

void TelnetSetting::startOperation(TelnetOperation::Action action)
{
    const QString ip = m_ui->comboBoxIp->currentText();
    // An empty combo box, as before setIpList fills it, stops here with a message and starts no
    // operation.
    if (ip.isEmpty()) {
        m_ui->label_status->setText(tr("No valid IP was selected"));
        return;
    }
    m_operation.start(ip, action);
}

void TelnetSetting::onQueryTelnet()
{
    startOperation(TelnetOperation::QueryTelnet);
}

void TelnetSetting::onOpenTelnet()
{
    startOperation(TelnetOperation::OpenTelnet);
}

void TelnetSetting::onCloseTelnet()
{
    startOperation(TelnetOperation::CloseTelnet);
}

void TelnetSetting::onFinished(TelnetOperation::Action, TelnetOperation::Result res)
{
    // The action is ignored: the same outcome text is shown whichever button started the
    // operation.
    m_ui->label_status->setText(statusText(res));
}

void TelnetSetting::onIpChanged(const QString &)
{
    m_ui->label_status->clear();
}

} // namespace norvik::regist
