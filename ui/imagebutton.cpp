#include "ui/imagebutton.h"

#include <QEvent>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace norvik::regist {

namespace {

// Paints the button's frame of the sprite itself. A style sheet's border-image would pick
// NAME@2x.png on a scaled screen but keep counting its cuts in the pixels of NAME.png, and so show
// half frames there.
class SpritePainter final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(SpritePainter)

public:
    explicit SpritePainter(QPushButton *button) : QObject(button), m_button(button)
    {
        // Repainted as the pointer comes and goes, for the hover frame.
        button->setAttribute(Qt::WA_Hover);
        button->installEventFilter(this);
    }

    void setSprite(const QString &image, int states)
    {
        m_image = image;
        m_states = qMax(1, states);
        m_loaded = QPixmap();
        m_button->update();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_button || event->type() != QEvent::Paint)
            return false;
        const QPixmap &sprite = picture(m_button->devicePixelRatioF());
        if (sprite.isNull())
            return true;
        const int frame = m_button->isDown() ? 2 : m_button->underMouse() ? 1 : 0;
        const qreal frameWidth = qreal(sprite.width()) / m_states;
        QPainter painter(m_button);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(
                QRectF(m_button->rect()), sprite,
                QRectF(qMin(frame, m_states - 1) * frameWidth, 0, frameWidth, sprite.height()));
        return true;
    }

private:
    // The sprite for the screen's pixel ratio: the twice as large one above 1, where there is one.
    const QPixmap &picture(qreal ratio)
    {
        const bool larger = ratio > 1.0;
        if (m_loaded.isNull() || m_loadedLarger != larger) {
            const int dot = m_image.lastIndexOf(QLatin1Char('.'));
            const QString twice = dot < 0
                    ? QString()
                    : m_image.left(dot) + QStringLiteral("@2x") + m_image.mid(dot);
            m_loaded = QPixmap(larger && QFile::exists(twice) ? twice : m_image);
            m_loadedLarger = larger;
        }
        return m_loaded;
    }

    QPushButton *m_button;
    QString m_image;
    int m_states = 1;
    QPixmap m_loaded;
    bool m_loadedLarger = false;
};

} // namespace

void setImageButtonStyle(QPushButton *button, const QString &image, int states)
{
    const QPixmap pixmap(image);
    const int frameWidth = states > 0 ? pixmap.width() / states : pixmap.width();
    button->setFixedSize(frameWidth, pixmap.height());
    auto *painter = button->findChild<SpritePainter *>(QString(), Qt::FindDirectChildrenOnly);
    if (!painter)
        painter = new SpritePainter(button);
    painter->setSprite(image, states);
}

} // namespace norvik::regist

#include "imagebutton.moc"
