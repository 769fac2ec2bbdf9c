#include "ui/label.h"

#include <QMouseEvent>

namespace norvik::regist {

Label::Label(QWidget *parent) : QLabel(parent) { }

void Label::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        emit clicked();
        // The click is this label's: the table under it must not see it a second time.
        event->accept();
    }
}

} // namespace norvik::regist
