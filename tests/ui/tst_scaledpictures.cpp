/*
 * Checks that pictures drawn on a scaled screen come from the right file. Each test builds a
 * widget, grabs its pixels, builds the expected picture with expectedPicture from the file for the
 * current device pixel ratio laid over the widget's ground colour, and searches the grab for it
 * with bestMatch. The mean difference must stay within allowedDifference, and above ratio 1 the
 * NAME@2x picture must match better than NAME.png enlarged. initMain enables scaling before the
 * application exists; initTestCase loads the resources, applies the style sheet and stores the
 * ratio in m_ratio, which every test reads.
 */
#include "ui/imagebutton.h"
#include "ui/resources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

using namespace norvik::regist;

// The window's pictures on a scaled screen: CTest runs this suite at factors 1, 1.5 and 2.
// Each picture must come from the file made for the factor (NAME@2x.png above 1), drawn whole and
// in place; a picture enlarged from NAME.png, or a frame cut from the wrong place, fails.
class TestScaledPictures : public QObject
{
    Q_OBJECT

public:
    // QTest calls initMain before QTEST_MAIN constructs the application, the point at which
    // scaling has to be settled.
    static void initMain() { Resources::enableHighDpiScaling(); }

private slots:
    void initTestCase();
    void factorIsKeptAsGiven();
    void styleSheetPictures_data();
    void styleSheetPictures();
    void imageButtonFrames_data();
    void imageButtonFrames();

private:
    // The screen's device pixel ratio, read once in initTestCase; 1.0 until then.
    qreal m_ratio = 1.0;
};

namespace {

QImage argb(const QImage &image)
{
    // Both grabs and expected pictures go through here, so pixel() compares values in one format.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The picture `name` (":/x.png") as it should appear `size` large at `ratio`, laid over `ground`,
// drawn from the file for `fileRatio` (1: NAME.png, 2: NAME@2x.png).
QImage expectedPicture(const QString &name, const QSize &size, qreal ratio, int fileRatio,
                       const QColor &ground, int frame = 0, int frames = 1)
{
    QString file = name;
    if (fileRatio > 1)
        file.insert(file.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
    QImage picture = argb(QImage(file));
    // A missing file gives a null image, which the callers report with the picture's name.
    if (picture.isNull())
        return QImage();
    // Compared pixel for pixel: the ratio read from the name does not count here.
    picture.setDevicePixelRatio(1.0);
    // Frames sit side by side: a 90-pixel-wide strip of 3 frames gives 30-pixel frames, and frame
    // 2 starts at x = 60.
    const int frameWidth = picture.width() / frames;
    picture = picture.copy(frame * frameWidth, 0, frameWidth, picture.height());
    // Logical size times ratio: 16 by 16 at 1.5 is 24 by 24; a file already that size is used
    // unscaled.
    const QSize device = size * ratio;
    if (picture.size() != device)
        picture = picture.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Laid over the ground so partly transparent edges blend as they do on screen.
    QImage composed(device, QImage::Format_ARGB32_Premultiplied);
    composed.fill(ground);
    QPainter(&composed).drawImage(0, 0, picture);
    return composed;
}

// The mean channel difference between `part` and `shown` at the offset where they match best.
double bestMatch(const QImage &shown, const QImage &part, QPoint *where = nullptr)
{
    // 256 is above any possible mean (at most 255), so the first offset tried always replaces it;
    // if part is larger than shown no offset fits and 256 comes back, which exceeds every allowed
    // difference.
    double best = 256.0;
    // Tries every offset at which part fits wholly inside shown.
    for (int oy = 0; oy + part.height() <= shown.height(); ++oy) {
        for (int ox = 0; ox + part.width() <= shown.width(); ++ox) {
            double sum = 0;
            for (int y = 0; y < part.height(); ++y) {
                for (int x = 0; x < part.width(); ++x) {
                    const QRgb a = shown.pixel(ox + x, oy + y);
                    const QRgb b = part.pixel(x, y);
                    sum += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b))
                            + qAbs(qBlue(a) - qBlue(b));
                }
            }
            // Mean per colour channel per pixel, from 0 to 255; alpha is left out.
            const double mean = sum / (3.0 * part.width() * part.height());
            // Strict less-than keeps the first best offset, top-most then left-most; where stays
            // untouched if no offset fits.
            if (mean < best) {
                best = mean;
                if (where)
                    *where = QPoint(ox, oy);
            }
        }
    }
    return best;
}

// Drawn pixel for pixel, a picture matches nearly exactly; scaled (1.5), Qt's filter and ours
// differ a little.
double allowedDifference(qreal ratio, int fileRatio)
{
    // Ratio 2 with the @2x file allows 2.0; ratio 1.5 with the same file allows 12.0.
    return qFuzzyCompare(ratio, qreal(fileRatio)) ? 2.0 : 12.0;
}

// The colour most pixels of the picture have: the ground a small picture is drawn on.
QColor mostCommonColour(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    // Among equally common colours the hash order decides; an empty image gives transparent black.
    QRgb common = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    }
    return QColor::fromRgba(common);
}

// Each value names a widget and state that makeSample builds and the part of it to grab.
enum class Sample {
    CheckBoxUnchecked,
    CheckBoxChecked,
    CheckBoxPartial,
    CheckBoxDisabled,
    ComboBoxArrow,
    ScrollBarUp,
    ScrollBarDown,
    ScrollBarLeft,
    ScrollBarRight,
};

// The widget that shows the sample, and the part of it (in the widget's coordinates) the picture
// lies in.
QWidget *makeSample(Sample sample, QWidget *parent, QRect *area)
{
    switch (sample) {
    case Sample::CheckBoxUnchecked:
    case Sample::CheckBoxChecked:
    case Sample::CheckBoxPartial:
    case Sample::CheckBoxDisabled: {
        auto *box = new QCheckBox(parent);
        box->setTristate(sample == Sample::CheckBoxPartial);
        box->setCheckState(sample == Sample::CheckBoxUnchecked         ? Qt::Unchecked
                                   : sample == Sample::CheckBoxPartial ? Qt::PartiallyChecked
                                                                       : Qt::Checked);
        box->setEnabled(sample != Sample::CheckBoxDisabled);
        box->resize(24, 24);
        *area = QRect(0, 0, 24, 24);
        return box;
    }
    case Sample::ComboBoxArrow: {
        auto *combo = new QComboBox(parent);
        combo->addItem(QStringLiteral("2.4G"));
        combo->resize(120, 28);
        *area = QRect(90, 0, 30, 28);
        return combo;
    }
    case Sample::ScrollBarUp:
    case Sample::ScrollBarDown: {
        auto *bar = new QScrollBar(Qt::Vertical, parent);
        bar->resize(8, 120);
        *area = sample == Sample::ScrollBarUp ? QRect(0, 0, 8, 14) : QRect(0, 106, 8, 14);
        return bar;
    }
    case Sample::ScrollBarLeft:
    case Sample::ScrollBarRight: {
        auto *bar = new QScrollBar(Qt::Horizontal, parent);
        bar->resize(120, 12);
        *area = sample == Sample::ScrollBarLeft ? QRect(0, 0, 16, 12) : QRect(104, 0, 16, 12);
        return bar;
    }
    }
    return nullptr;
}

} // namespace

// Lets Sample serve as a QTest data column.
Q_DECLARE_METATYPE(Sample)

void TestScaledPictures::initTestCase()
{
    Resources::ensureLoaded();
    // Applied to the whole application, so every sample widget draws its pictures from this style
    // sheet.
    qApp->setStyleSheet(Resources::styleSheet());
    m_ratio = qApp->devicePixelRatio();
    qInfo("device pixel ratio %g", m_ratio);
}

void TestScaledPictures::factorIsKeptAsGiven()
{
    // The screen's density counts (a screen of 144 dpi is scaled by 1.5, not rounded to 2 or 1),
    // and so does a factor asked for.
    const QByteArray dpi = qgetenv("QT_FONT_DPI");
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    // QT_FONT_DPI=144 alone gives 144/96 = 1.5; with QT_SCALE_FACTOR=2 as well, 3.0.
    const qreal expected = (dpi.isEmpty() ? 1.0 : dpi.toDouble() / 96.0)
            * (factor.isEmpty() ? 1.0 : factor.toDouble());
    QCOMPARE(m_ratio, expected);
    QVERIFY(QCoreApplication::testAttribute(Qt::AA_UseHighDpiPixmaps));
}

void TestScaledPictures::styleSheetPictures_data()
{
    QTest::addColumn<Sample>("sample");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QSize>("size");

    const QSize box(16, 16);
    const QSize arrow(8, 8);
    QTest::newRow("unchecked") << Sample::CheckBoxUnchecked << ":/uncheck.png" << box;
    QTest::newRow("checked") << Sample::CheckBoxChecked << ":/check.png" << box;
    QTest::newRow("partly checked") << Sample::CheckBoxPartial << ":/indeterminate.png" << box;
    QTest::newRow("disabled") << Sample::CheckBoxDisabled << ":/disable.png" << box;
    // The combo arrow is 10 by 6 logical pixels; the check boxes are 16 by 16 and the scroll
    // arrows 8 by 8.
    QTest::newRow("combo box") << Sample::ComboBoxArrow << ":/arrow_down.png" << QSize(10, 6);
    QTest::newRow("scroll up") << Sample::ScrollBarUp << ":/up.png" << arrow;
    QTest::newRow("scroll down") << Sample::ScrollBarDown << ":/down.png" << arrow;
    QTest::newRow("scroll left") << Sample::ScrollBarLeft << ":/left.png" << arrow;
    QTest::newRow("scroll right") << Sample::ScrollBarRight << ":/right.png" << arrow;
}

void TestScaledPictures::styleSheetPictures()
{
    QFETCH(Sample, sample);
    QFETCH(QString, picture);
    QFETCH(QSize, size);

    QWidget window;
    window.resize(160, 160);
    QRect area;
    QWidget *widget = makeSample(sample, &window, &area);
    widget->move(10, 10);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QImage grabbed = argb(widget->grab(area).toImage());
    // A 24 by 24 area grabbed at 1.5 must be 36 by 36 device pixels.
    QCOMPARE(grabbed.size(), area.size() * m_ratio);
    // The ground is taken from the grab, as the style decides the colour behind each picture.
    const QColor ground = mostCommonColour(grabbed);
    // Any ratio above 1, 1.5 included, uses the @2x file, scaled down where needed.
    const int ownFile = m_ratio > 1 ? 2 : 1;
    const QImage expected = expectedPicture(picture, size, m_ratio, ownFile, ground);
    QVERIFY2(!expected.isNull(), qPrintable(picture));
    const double own = bestMatch(grabbed, expected);
    QVERIFY2(own <= allowedDifference(m_ratio, ownFile),
             qPrintable(QStringLiteral("mean difference %1").arg(own)));
    if (m_ratio > 1) {
        // And nearer to it than the small picture enlarged.
        const double small = bestMatch(grabbed, expectedPicture(picture, size, m_ratio, 1, ground));
        QVERIFY2(own < small,
                 qPrintable(QStringLiteral("%1 from NAME@2x, %2 from NAME").arg(own).arg(small)));
    }
}

void TestScaledPictures::imageButtonFrames_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("frame");

    // Five pictures with three frames each make 15 rows.
    for (const char *picture :
         { ":/close.png", ":/help.png", ":/minimize.png", ":/maximize.png", ":/restore.png" }) {
        const QString name = QString::fromLatin1(picture);
        QTest::addRow("%s normal", picture) << name << 0;
        QTest::addRow("%s hover", picture) << name << 1;
        QTest::addRow("%s pressed", picture) << name << 2;
    }
}

void TestScaledPictures::imageButtonFrames()
{
    QFETCH(QString, picture);
    QFETCH(int, frame);

    QWidget window;
    window.resize(120, 80);
    // A fixed background, so the ground is known instead of guessed.
    window.setStyleSheet(QStringLiteral("background: rgb(10, 120, 200);"));
    auto *button = new QPushButton(&window);
    button->move(20, 20);
    setImageButtonStyle(button, picture, 3);
    // The 3 frames are laid side by side, and each one is 30 logical pixels wide.
    QCOMPARE(button->size(), QSize(30, 30));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The pointer goes to the far corner first, so only the hover row leaves it over the button.
    QTest::mouseMove(&window, QPoint(window.width() - 2, window.height() - 2));
    if (frame == 1)
        QTest::mouseMove(button, button->rect().center());
    // QTRY because the enter event arrives through the event loop.
    QTRY_COMPARE(button->underMouse(), frame == 1);
    // setDown shows the pressed frame without a release that would click.
    button->setDown(frame == 2);

    const QImage grabbed = argb(button->grab().toImage());
    QCOMPARE(grabbed.size(), button->size() * m_ratio);
    const QColor ground(10, 120, 200);
    const int ownFile = m_ratio > 1 ? 2 : 1;
    const QImage expected
            = expectedPicture(picture, button->size(), m_ratio, ownFile, ground, frame, 3);
    QPoint where;
    const double own = bestMatch(grabbed, expected, &where);
    // The frame fills the whole button, so any other offset means the frame was cut from the wrong
    // place.
    QCOMPARE(where, QPoint(0, 0));
    QVERIFY2(own <= allowedDifference(m_ratio, ownFile),
             qPrintable(QStringLiteral("mean difference %1").arg(own)));
    if (m_ratio > 1) {
        const double small = bestMatch(
                grabbed, expectedPicture(picture, button->size(), m_ratio, 1, ground, frame, 3));
        QVERIFY2(own < small,
                 qPrintable(QStringLiteral("%1 from NAME@2x, %2 from NAME").arg(own).arg(small)));
    }
}

QTEST_MAIN(TestScaledPictures)
#include "tst_scaledpictures.moc"
