/*
 * Adds two window-wide actions with shortcuts, a custom context menu on the AP table, and
 * operation recording into the session's history file. apTable walks the table's rows in their
 * shown order and looks up each row's AP and model cells by MAC; exportApList hands a version for
 * people and one for machines to the export dialog. An event filter on the window reruns
 * retranslate on language changes.
 */
#include "ui/aplisttools.h"

#include "core/operationhistory.h"
#include "core/session.h"
#include "ui/aptablemodel.h"
#include "ui/aptableview.h"
#include "ui/basedialog.h"
#include "ui/historydialog.h"
#include "ui/mainwidget.h"
#include "ui/modalrunner.h"
#include "ui/tableexportdialog.h"

#include <QAction>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>

namespace norvik::regist {

ApListTools::ApListTools(MainWidget *window)
    : QObject(window), m_window(window), m_exportAction(new QAction(window)),
      m_historyAction(new QAction(window))
{
    m_exportAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_E));
    m_historyAction->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_H));
    connect(m_exportAction, &QAction::triggered, this, &ApListTools::exportApList);
    connect(m_historyAction, &QAction::triggered, this, &ApListTools::showHistory);
    // Added to the window, the shortcuts work anywhere in it, not only while the menu is open.
    window->addAction(m_exportAction);
    window->addAction(m_historyAction);
    retranslate();
    window->installEventFilter(this);

    ApTableView *table = window->table();
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, &ApListTools::onContextMenu);

    Session *session = window->session();
    // Without a history path nothing is recorded, and history() may be null, which showHistory and
    // the menu allow for.
    if (session->historyPath().isEmpty())
        return;
    QString error;
    QString notice;
    // A failure replaces any notice with the error; a success may still bring a notice of its own.
    if (!session->recordOperations(session->historyPath(), QStringLiteral("window"), &error,
                                   &notice))
        notice = tr("Operations are not recorded: %1").arg(error);
    // Told once the window is up, not before it exists.
    if (!notice.isEmpty())
        QTimer::singleShot(0, this, [this, notice] { BaseDialog::showMessage(m_window, notice); });
}

OperationHistory *ApListTools::history() const
{
    return m_window->session()->history();
}

ExportTable ApListTools::apTable(bool forMachines) const
{
    const ApTableView *table = m_window->table();
    // The rows as shown, with every exported column, whichever columns the table shows.
    const ApTableModel *model = m_window->apModel();
    ExportTable out;
    // Keys, columns and the cells of each row are paired by position; a new column needs an entry
    // in all three.
    out.keys = QStringList { QStringLiteral("id"),        QStringLiteral("name"),
                             QStringLiteral("ip"),        QStringLiteral("mac"),
                             QStringLiteral("channel"),   QStringLiteral("clients"),
                             QStringLiteral("deviceInfo") };
    const int columns[] = { ApTableModel::ColumnId,        ApTableModel::ColumnName,
                            ApTableModel::ColumnIp,        ApTableModel::ColumnMac,
                            ApTableModel::ColumnChannel,   ApTableModel::ColumnClient,
                            ApTableModel::ColumnDeviceInfo };
    for (const int column : columns)
        out.headers << model->headerData(column, Qt::Horizontal).toString();
    // The view's row order differs from the model's, so each view row is mapped to its model row
    // through its MAC.
    const auto cell = [model, table](int row, int column) {
        return model->index(model->rowOf(table->macAt(row)), column).data(Qt::DisplayRole);
    };
    for (int row = 0; row < table->rowCount(); ++row) {
        // A row whose AP is not in the model exports an empty IP.
        const QSharedPointer<AP> ap = m_window->apModel()->ap(table->macAt(row));
        const QVariant clients = cell(row, ApTableModel::ColumnClient);
        // The id is the 1-based position in the shown order: the third shown row gets 3, a number
        // for machines and a text for people.
        const QString idText = QString::number(row + 1);
        // The IP comes from the AP's record rather than from a cell; for machines an empty clients
        // cell becomes a null value.
        out.rows.append(QVariantList {
                forMachines ? QVariant(idText.toInt()) : QVariant(idText),
                cell(row, ApTableModel::ColumnName).toString(),
                ap ? ap->info().Ipaddr : QString(),
                cell(row, ApTableModel::ColumnMac).toString(),
                cell(row, ApTableModel::ColumnChannel).toString(),
                forMachines && clients.toString().isEmpty() ? QVariant() : clients,
                cell(row, ApTableModel::ColumnDeviceInfo).toString(),
        });
    }
    return out;
}

void ApListTools::exportApList()
{
    TableExportDialog::exportTable(m_window, QStringLiteral("halvard-aps.csv"), apTable(false),
                                   apTable(true), true);
}

void ApListTools::showHistory()
{
    OperationHistory *kept = history();
    if (!kept) {
        BaseDialog::showMessage(m_window, tr("No operation history is kept."));
        return;
    }
    HistoryDialog dialog(kept, m_window);
    // The dialog lives on the stack for the length of the modal run.
    ModalRunner::run(dialog);
}

void ApListTools::onContextMenu(const QPoint &pos)
{
    QMenu menu(m_window);
    // Disabled in the menu when there are no rows to export or no history is kept.
    m_exportAction->setEnabled(m_window->table()->rowCount() > 0);
    m_historyAction->setEnabled(history() != nullptr);
    menu.addAction(m_exportAction);
    menu.addAction(m_historyAction);
    menu.exec(m_window->table()->viewport()->mapToGlobal(pos));
    // The shortcuts work whatever the menu showed.
    m_exportAction->setEnabled(true);
    m_historyAction->setEnabled(true);
}

void ApListTools::retranslate()
{
    m_exportAction->setText(tr("Export AP list..."));
    m_historyAction->setText(tr("Operation history..."));
}

bool ApListTools::eventFilter(QObject *watched, QEvent *event)
{
    // Only the window's language change counts; every event is still passed on.
    if (watched == m_window && event->type() == QEvent::LanguageChange)
        retranslate();
    return QObject::eventFilter(watched, event);
}

} // namespace norvik::regist
