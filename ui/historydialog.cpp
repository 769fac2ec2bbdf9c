/*
 * Shows the operation history in a table filtered by three lists (AP, operation kind, outcome) and
 * exports what is shown. reload() rebuilds the lists from the history and restores the previous
 * choice through setFilter(), which fills the table once. Each later change of a list refills the
 * table through onFilterChanged(). m_filling is up while the lists are cleared or set, so the
 * signals those steps raise do not refill the table in between. m_entries holds the entries on
 * screen, row for row, for colouring and export.
 */
#include "ui/historydialog.h"

#include "ui/dialogframe.h"
#include "ui/tableexportdialog.h"
#include "ui_historydialog.h"

#include <QEvent>
#include <QHeaderView>
#include <QMap>
#include <QTableWidgetItem>

namespace norvik::regist {

namespace {

// The kinds offered in the operation list, in this order, after the "all operations" entry; a kind
// not named here cannot be chosen as a filter.
const APAction listedKinds[]
        = { APActionQuickSetting, APActionModifyPassword, APActionSetNetwork, APActionReboot,
            APActionReset,        APActionUpgrade,        APActionLedState,   APActionAcService };
// Likewise the outcomes offered, in list order, after the "all outcomes" entry.
const HistoryOutcome listedOutcomes[]
        = { HistoryOutcome::Success,    HistoryOutcome::PasswordError, HistoryOutcome::Failed,
            HistoryOutcome::IpConflict, HistoryOutcome::Timeout,       HistoryOutcome::NotAwaited,
            HistoryOutcome::NotSent,    HistoryOutcome::Pending };

// Compared with the column index of the table exportTable(..., false) builds, so they must follow
// its column order; only these two cells of a row are ever coloured.
constexpr int OutcomeColumn = 6;
constexpr int RunColumn = 10;

// The outcomes whose cell is coloured; Success, NotAwaited, NotSent and Pending keep the default
// colour.
bool isFailure(HistoryOutcome outcome)
{
    return outcome == HistoryOutcome::PasswordError || outcome == HistoryOutcome::Failed
            || outcome == HistoryOutcome::IpConflict || outcome == HistoryOutcome::Timeout;
}

// Selects the entry whose data is value; the first ("all") when none has it.
void selectData(QComboBox *box, const QVariant &value)
{
    // findData gives -1 when no entry carries the value.
    const int index = box->findData(value);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace

// On the first reload() the lists are still empty, so filter() reads invalid data: MAC(0),
// APAction(0) and any outcome; setFilter() then falls back to each list's "all" entry wherever no
// entry carries those values.
HistoryDialog::HistoryDialog(OperationHistory *history, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::historyDialog), m_history(history)
{
    m_ui->setupUi(this);
    setupDialogFrame(this, m_ui->label_logo, m_ui->label_black, m_ui->pushButton_close);
    m_ui->tableWidget_history->verticalHeader()->hide();
    m_ui->tableWidget_history->horizontalHeader()->setStretchLastSection(true);
    for (QComboBox *box : { m_ui->comboBox_ap, m_ui->comboBox_kind, m_ui->comboBox_outcome })
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &HistoryDialog::onFilterChanged);
    connect(m_ui->pushButton_export, &QPushButton::clicked, this, &HistoryDialog::onExportClicked);
    reload();
}

HistoryDialog::~HistoryDialog() = default;

// The "all" entries carry InvalidMac, APActionNone and an invalid QVariant; the outcome list tells
// "all" apart by that invalid data alone, since every real outcome carries its number.
HistoryFilter HistoryDialog::filter() const
{
    HistoryFilter f;
    f.mac = MAC(m_ui->comboBox_ap->currentData().toULongLong());
    f.kind = APAction(m_ui->comboBox_kind->currentData().toInt());
    const QVariant outcome = m_ui->comboBox_outcome->currentData();
    f.anyOutcome = !outcome.isValid();
    if (!f.anyOutcome)
        f.outcome = HistoryOutcome(outcome.toInt());
    return f;
}

void HistoryDialog::setFilter(const HistoryFilter &filter)
{
    // The three index changes would each raise currentIndexChanged; with the flag up they are
    // ignored and the table is filled once at the end.
    m_filling = true;
    selectData(m_ui->comboBox_ap, qulonglong(filter.mac));
    selectData(m_ui->comboBox_kind, int(filter.kind));
    selectData(m_ui->comboBox_outcome,
               filter.anyOutcome ? QVariant() : QVariant(int(filter.outcome)));
    m_filling = false;
    fillTable();
}

void HistoryDialog::reload()
{
    // Read before fillFilterLists() clears the lists, which would drop every choice.
    const HistoryFilter kept = filter();
    fillFilterLists();
    setFilter(kept);
    m_ui->label_file->setText(tr("History file: %1").arg(m_history->path()));
}

void HistoryDialog::fillFilterLists()
{
    m_filling = true;
    m_ui->comboBox_ap->clear();
    m_ui->comboBox_ap->addItem(tr("All APs"), qulonglong(InvalidMac));
    // Every AP on record, with the address it had last.
    QMap<MAC, QString> aps;
    // Walked from its end, so for an AP listed several times the entry nearest the front is
    // inserted last and its address stays in the map; QMap then orders the list by MAC.
    const QList<HistoryEntry> all = m_history->entries();
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        aps.insert(it->mac, it->address);
    // An AP recorded without an address shows its MAC alone.
    for (auto it = aps.cbegin(); it != aps.cend(); ++it)
        m_ui->comboBox_ap->addItem(
                it.value().isEmpty()
                        ? macToString(it.key())
                        : QStringLiteral("%1  (%2)").arg(macToString(it.key()), it.value()),
                qulonglong(it.key()));

    m_ui->comboBox_kind->clear();
    m_ui->comboBox_kind->addItem(tr("All operations"), int(APActionNone));
    for (const APAction kind : listedKinds)
        m_ui->comboBox_kind->addItem(OperationHistory::kindText(kind), int(kind));

    m_ui->comboBox_outcome->clear();
    m_ui->comboBox_outcome->addItem(tr("All outcomes"), QVariant());
    for (const HistoryOutcome outcome : listedOutcomes)
        m_ui->comboBox_outcome->addItem(OperationHistory::outcomeText(outcome), int(outcome));
    m_filling = false;
}

void HistoryDialog::fillTable()
{
    // Kept so that row r of the view is entry r, which the colouring below and the export rely on.
    m_entries = m_history->entries(filter());
    const ExportTable table = OperationHistory::exportTable(m_entries, false);
    QTableWidget *view = m_ui->tableWidget_history;
    // clear() removes the items and header labels before the new column count is set.
    view->clear();
    view->setColumnCount(table.headers.size());
    view->setHorizontalHeaderLabels(table.headers);
    view->setRowCount(table.rows.size());
    for (int r = 0; r < table.rows.size(); ++r) {
        const QVariantList &row = table.rows.at(r);
        for (int c = 0; c < row.size(); ++c) {
            auto *item = new QTableWidgetItem(row.at(c).toString());
            if ((c == OutcomeColumn && isFailure(m_entries.at(r).outcome))
                || (c == RunColumn && m_entries.at(r).run == HistoryRun::Interrupted))
                item->setForeground(QColor(0xd0, 0x20, 0x20));
            view->setItem(r, c, item);
        }
    }
    view->resizeColumnsToContents();
}

void HistoryDialog::onFilterChanged()
{
    if (!m_filling)
        fillTable();
}

void HistoryDialog::onExportClicked()
{
    // Both tables come from m_entries, so the file holds exactly the rows the current filter
    // shows.
    TableExportDialog::exportTable(this, QStringLiteral("halvard-history.csv"),
                                   OperationHistory::exportTable(m_entries, false),
                                   OperationHistory::exportTable(m_entries, true), false);
}

void HistoryDialog::changeEvent(QEvent *event)
{
    // retranslateUi() resets the designer texts; reload() then rebuilds the lists, whose "all"
    // entries and kind and outcome names come from tr(), keeping the chosen filter.
    if (event->type() == QEvent::LanguageChange) {
        m_ui->retranslateUi(this);
        reload();
    }
    QDialog::changeEvent(event);
}

} // namespace norvik::regist
