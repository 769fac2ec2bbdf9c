/*
 * Lays out a text field and one checkable chip per state in a single button group. Text edits and
 * chip clicks update the held ApFilter and emit filterChanged. Counts given by setCounts only
 * change the chips' captions, which retranslate rebuilds, as it also does on a language change.
 */
#include "ui/apfilterbar.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace norvik::regist {

namespace {

// Indexed by State, so the order here must follow the enum.
const char *const ChipNames[ApFilter::StateCount]
        = { "toolButton_filterAll",          "toolButton_filterUpdateOffered",
            "toolButton_filterBusy",         "toolButton_filterFailed",
            "toolButton_filterIpRepeated",   "toolButton_filterOtherSegment",
            "toolButton_filterNotAnswering", "toolButton_filterDown",
            "toolButton_filterBack" };

} // namespace

ApFilterBar::ApFilterBar(QWidget *parent)
    : QWidget(parent), m_text(new QLineEdit(this)), m_group(new QButtonGroup(this)),
      m_counts(ApFilter::StateCount, 0)
{
    setObjectName(QStringLiteral("widget_filter"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    m_text->setObjectName(QStringLiteral("lineEdit_filter"));
    m_text->setClearButtonEnabled(true);
    m_text->setMaximumWidth(220);
    row->addWidget(m_text);
    for (int state = 0; state < ApFilter::StateCount; ++state) {
        auto *chip = new QToolButton(this);
        chip->setObjectName(QString::fromLatin1(ChipNames[state]));
        chip->setProperty("filterChip", true);
        chip->setCheckable(true);
        chip->setAutoRaise(true);
        chip->setFocusPolicy(Qt::TabFocus);
        // The button id is the state, which is what idClicked hands to setState.
        m_group->addButton(chip, state);
        m_chips << chip;
        row->addWidget(chip);
    }
    row->addStretch(1);
    // Matches the filter's default state, StateAll.
    m_chips.first()->setChecked(true);

    connect(m_text, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The filter trims the text, so adding only a space still emits filterChanged with the
        // same filter text.
        m_filter.setText(text);
        emit filterChanged();
    });
    connect(m_group, &QButtonGroup::idClicked, this,
            [this](int state) { setState(ApFilter::State(state)); });
    retranslate();
}

void ApFilterBar::setCounts(const QVector<int> &counts)
{
    // Equal counts skip the caption rebuild; after storing, the vector is cut or padded with zeros
    // to one entry per state.
    if (counts == m_counts)
        return;
    m_counts = counts;
    m_counts.resize(ApFilter::StateCount);
    retranslate();
}

void ApFilterBar::setState(ApFilter::State state)
{
    // The chip is checked even when the state is unchanged, so a call from code keeps the chips in
    // step with the filter.
    m_chips.value(state)->setChecked(true);
    if (m_filter.state() == state)
        return;
    m_filter.setState(state);
    emit filterChanged();
}

void ApFilterBar::setText(const QString &text)
{
    // Goes through the edit, so its textChanged handler updates the filter.
    m_text->setText(text);
}

void ApFilterBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void ApFilterBar::retranslate()
{
    const QString hint = tr("Name, IP, MAC, version");
    m_text->setPlaceholderText(hint);
    // The hint whole, in the font the style sheet gives, and room for the clear button.
    m_text->ensurePolished();
    // ensurePolished applies the style sheet first, so the width is measured in the font actually
    // used.
    m_text->setMinimumWidth(m_text->fontMetrics().horizontalAdvance(hint) + 40);
    m_text->setAccessibleName(tr("Filter"));
    for (int state = 0; state < ApFilter::StateCount; ++state) {
        const QString name = ApFilter::stateText(ApFilter::State(state));
        // Gives captions such as "Busy (3)".
        m_chips.at(state)->setText(tr("%1 (%2)").arg(name).arg(m_counts.value(state)));
        m_chips.at(state)->setAccessibleName(name);
    }
}

} // namespace norvik::regist
