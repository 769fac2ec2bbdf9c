/*
 * Drives the find dialog. Text typed in the query line edit is passed on as queryEdited. The owner
 * answers with setQueryResult, which gives the match count and list, and with setFindApResult,
 * which gives the match now shown. Next and Last step through that list by emitting matchStepped.
 * Each step counts from m_current, which only setFindApResult moves, so after a step the position
 * stays where it was until the owner reports the new match. The completer only offers the words
 * given at construction.
 */
#include "ui/shortcutsquerywidget.h"

#include "ui/dialogframe.h"
#include "ui_shortcutsquerywidget.h"

#include <QCompleter>
#include <QStringListModel>

namespace norvik::regist {

ShortcutsQueryWidget::ShortcutsQueryWidget(const QStringList &words, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::shortcuts_query_widget), m_completer(new QCompleter),
      m_model(new QStringListModel(words, this))
{
    m_ui->setupUi(this);
    setupDialogFrame(this, m_ui->label_logo, m_ui->label_black, m_ui->pushButton_close);
    // The status line keeps its height while empty, so that the first count does not make the
    // dialog jump; the dialog is as tall as its rows, whatever the language's font.
    m_ui->label_status->setMinimumHeight(m_ui->label_status->fontMetrics().height());
    resize(width(), minimumSizeHint().height());

    // The completer suggests every given word that contains the typed text anywhere, ignoring
    // case, in a popup of at most five rows.
    m_completer->setFilterMode(Qt::MatchContains);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    m_completer->setMaxVisibleItems(5);
    m_completer->setModel(m_model);
    m_ui->lineEditQuery->setCompleter(m_completer.data());
    m_ui->lineEditQuery->setFocus();

    // Both step buttons start disabled; setQueryResult and the steps themselves enable them later.
    m_ui->pushButton_findNext->setEnabled(false);
    m_ui->pushButton_findLast->setEnabled(false);
    connect(m_ui->lineEditQuery, &QLineEdit::textChanged, this, &ShortcutsQueryWidget::inputData);
    connect(m_ui->pushButton_findNext, &QPushButton::clicked, this,
            &ShortcutsQueryWidget::findNextApInfo);
    connect(m_ui->pushButton_findLast, &QPushButton::clicked, this,
            &ShortcutsQueryWidget::findLastApInfo);
}

ShortcutsQueryWidget::~ShortcutsQueryWidget()
{
    // The line edit must not keep a completer that is about to go.
    m_ui->lineEditQuery->setCompleter(nullptr);
}

void ShortcutsQueryWidget::inputData(const QString &text)
{
    emit queryEdited(text);
}

void ShortcutsQueryWidget::setQueryResult(int result, const QList<MAC> &apMacValueList)
{
    m_results = apMacValueList;
    m_ui->label_status->setText(QStringLiteral("%1%2%3").arg(tr("A total of find: "),
                                                             QString::number(result), tr(" AP")));
    // With zero or one match there is nothing to step to. With two or more, only Next is enabled;
    // Last is left as it was, since only the steps set it.
    if (result < 2) {
        m_ui->pushButton_findNext->setEnabled(false);
        m_ui->pushButton_findLast->setEnabled(false);
    } else {
        m_ui->pushButton_findNext->setEnabled(true);
    }
}

void ShortcutsQueryWidget::setFindApResult(MAC resultText)
{
    m_current = resultText;
}

void ShortcutsQueryWidget::findNextApInfo()
{
    // When m_current is not in the list, indexOf gives -1, so next is 0 and the first match is
    // stepped to. With three matches and m_current at index 2, next is 3, which disables Next.
    const int next = m_results.indexOf(m_current) + 1;
    if (next >= 0 && next < m_results.size()) {
        m_ui->pushButton_findLast->setEnabled(true);
        emit matchStepped(m_results.at(next));
    } else {
        m_ui->pushButton_findNext->setEnabled(false);
    }
}

void ShortcutsQueryWidget::findLastApInfo()
{
    const int position = m_results.indexOf(m_current);
    // An m_current that is not in the list maps to -1, so Last disables itself instead of jumping;
    // at index 0, last is -1 as well.
    const int last = position < 0 ? -1 : position - 1;
    if (last >= 0 && last < m_results.size()) {
        m_ui->pushButton_findNext->setEnabled(true);
        emit matchStepped(m_results.at(last));
    } else {
        m_ui->pushButton_findLast->setEnabled(false);
    }
}

} // namespace norvik::regist
