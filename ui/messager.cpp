/*
 * A frameless, translucent, application-modal 80 x 80 window that shows a looping wait animation
 * and a message label. It starts hidden, showAtOwner places it over its owner, and a left-button
 * press lets the user drag it.
 */
#include "ui/messager.h"

#include "ui/resources.h"

#include "ui_messager.h"

#include <QApplication>
#include <QMouseEvent>
#include <QMovie>
#include <QWindow>

namespace norvik::regist {

Messager::Messager(QWidget *owner) : QWidget(nullptr), m_ui(new Ui::MessagerWidget), m_owner(owner)
{
    Resources::ensureLoaded();
    m_ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    setWindowOpacity(1.0);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(80, 80);
    hide();

    // The label scales the frames to its size in device pixels: at a scale factor above 1 they come
    // from the larger animation.
    auto *movie = new QMovie(qApp->devicePixelRatio() > 1 ? QStringLiteral(":/wait@2x.gif")
                                                          : QStringLiteral(":/wait.gif"),
                             QByteArray(), this);
    m_ui->labelMoive->setFixedSize(59, 59);
    m_ui->labelMoive->setScaledContents(true);
    m_ui->labelMoive->setMovie(movie);
    movie->start();
}

Messager::~Messager() = default;

QString Messager::message() const
{
    return m_ui->labelMessage->text();
}

void Messager::setMessage(const QString &text)
{
    m_ui->labelMessage->setText(text);
}

void Messager::showAtOwner()
{
    show();
    // The geometry is set after show(), and only while the window is visible and the owner still
    // exists; m_owner becomes null once the owner is destroyed.
    if (isVisible() && m_owner) {
        const QRect ownerRect = m_owner->geometry();
        setGeometry(ownerRect);
        // setGeometry takes the owner's position, but the fixed size keeps the window at 80 x 80.
        // An owner at (100, 50) sized 800 x 600 has rect().center() (399, 299), so the window
        // moves to (499, 349).
        move(ownerRect.topLeft() + m_owner->rect().center());
    }
}

void Messager::mousePressEvent(QMouseEvent *event)
{
    // windowHandle() is null until the native window exists. startSystemMove hands the drag of
    // this frameless window to the window system.
    if (event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

} // namespace norvik::regist
