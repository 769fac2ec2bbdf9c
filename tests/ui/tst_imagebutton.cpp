/*
 * Checks setImageButtonStyle on each sprite image. A sprite holds three equal frames side by side
 * for the normal, hover and pressed looks. The button, sized to one frame, must draw the frame for
 * its current state. Its rendering is grabbed and compared with that frame drawn over the same
 * blue background, allowing a difference of at most 3 in any colour channel.
 */
#include "ui/imagebutton.h"
#include "ui/resources.h"

#include <QPainter>
#include <QPushButton>
#include <QtTest>

using namespace norvik::regist;

class TestImageButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void showsFrameOfState_data();
    void showsFrameOfState();
};

void TestImageButton::initTestCase()
{
    // Makes the :/ images available before any row loads them.
    Resources::ensureLoaded();
}

void TestImageButton::showsFrameOfState_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("frame");

    for (const char *image :
         { ":/close.png", ":/help.png", ":/minimize.png", ":/maximize.png", ":/restore.png" }) {
        const QString name = QString::fromLatin1(image);
        QTest::addRow("%s normal", image) << name << QStringLiteral("normal") << 0;
        QTest::addRow("%s hover", image) << name << QStringLiteral("hover") << 1;
        QTest::addRow("%s pressed", image) << name << QStringLiteral("pressed") << 2;
    }
}

void TestImageButton::showsFrameOfState()
{
    QFETCH(QString, image);
    QFETCH(QString, state);
    QFETCH(int, frame);

    const QImage sprite = QImage(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QVERIFY(!sprite.isNull());
    // The frame width is a third of the sprite: a 90-pixel sprite, for example, gives 30-pixel
    // frames, and frame 2 then starts at x = 60.
    const int width = sprite.width() / 3;

    QWidget window;
    window.resize(120, 80);
    window.setStyleSheet(QStringLiteral("background: rgb(10, 120, 200);"));
    auto *button = new QPushButton(&window);
    setImageButtonStyle(button, image, 3);
    QCOMPARE(button->size(), QSize(width, sprite.height()));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The pointer starts away from the button, whatever an earlier row left.
    QTest::mouseMove(&window, QPoint(window.width() - 2, window.height() - 2));
    if (state == QLatin1String("hover"))
        QTest::mouseMove(button, button->rect().center());
    // Hover changes arrive through events, so the check retries until underMouse is true for the
    // hover row and false for the others.
    QTRY_COMPARE(button->underMouse(), state == QLatin1String("hover"));
    if (state == QLatin1String("pressed"))
        button->setDown(true);

    const QImage shown
            = button->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage expected(shown.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(QColor(10, 120, 200));
    // The frame is drawn over the background with source-over blending, the way the button's
    // transparent pixels are composed over the window.
    QPainter(&expected).drawImage(0, 0, sprite.copy(frame * width, 0, width, sprite.height()));

    int worst = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = expected.pixel(x, y);
            worst = qMax(worst,
                         qMax(qAbs(qRed(a) - qRed(b)),
                              qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b)))));
        }
    }
    // The tolerance of 3 absorbs rounding differences in premultiplied blending.
    QVERIFY2(worst <= 3, qPrintable(QStringLiteral("largest channel difference %1").arg(worst)));
}

QTEST_MAIN(TestImageButton)
#include "tst_imagebutton.moc"
