/*
 * Loads the generated form, passes the firmware button's click on as updateClicked, and turns a
 * left press elsewhere on the widget into clicked.
 */
#include "ui/buttonswidget.h"

#include "ui_buttonswidget.h"

#include <QEvent>
#include <QMouseEvent>

namespace norvik::regist {

ButtonsWidget::ButtonsWidget(QWidget *parent) : QWidget(parent), m_ui(new Ui::buttons_widget)
{
    m_ui->setupUi(this);
    connect(m_ui->pushButton_updateFirmware, &QPushButton::clicked, this,
            &ButtonsWidget::updateClicked);
}

ButtonsWidget::~ButtonsWidget() = default;

void ButtonsWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // Accepting the press keeps it from also reaching the cell beneath the widget.
    if (event->button() == Qt::LeftButton) {
        emit clicked();
        event->accept();
    }
}

void ButtonsWidget::changeEvent(QEvent *event)
{
    // The form's texts are rebuilt in the new language before the base class handles the event.
    if (event->type() == QEvent::LanguageChange)
        m_ui->retranslateUi(this);
    QWidget::changeEvent(event);
}

} // namespace norvik::regist
