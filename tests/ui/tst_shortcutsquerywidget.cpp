/*
 * Tests ShortcutsQueryWidget: typing emits queryEdited, setQueryResult sets the count line and
 * enables stepping, the Next and Last buttons step through the matched MACs, the completer finds
 * text inside entries, and the layout leaves no blank band. The widget does not move the current
 * AP itself: it emits matchStepped, and the Window helper, playing the main window, records each
 * MAC and answers with setFindApResult, which later button states depend on.
 */
#include "ui/shortcutsquerywidget.h"

#include <QCompleter>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace norvik::regist;

namespace {

// Only identity matters here; stranger is never among the matches.
const MAC first = 0x0000000000A1ULL;
const MAC second = 0x0000000000A2ULL;
const MAC third = 0x0000000000A3ULL;
const MAC stranger = 0x0000000000FFULL;

// The main window's side of the round trip: every step it is asked for becomes the current AP.
struct Window
{
    QList<MAC> shown;

    explicit Window(ShortcutsQueryWidget &widget)
    {
        // The widget is the context object, so the connection goes when the widget does.
        QObject::connect(&widget, &ShortcutsQueryWidget::matchStepped, &widget,
                         [this, &widget](MAC mac) {
                             shown << mac;
                             widget.setFindApResult(mac);
                         });
    }
};

} // namespace

class TestShortcutsQueryWidget final : public QObject
{
    Q_OBJECT

private slots:
    // Registered by name before any test uses MAC in a data column or a signal.
    void initTestCase() { qRegisterMetaType<MAC>("MAC"); }
    void typingAsksTheWindow();
    void count_data();
    void count();
    void stepping_data();
    void stepping();
    void completerOffersInnerMatches();
    void bodyHasNoSpareBand();
};

void TestShortcutsQueryWidget::typingAsksTheWindow()
{
    ShortcutsQueryWidget widget({});
    QSignalSpy typed(&widget, &ShortcutsQueryWidget::queryEdited);
    auto *edit = widget.findChild<QLineEdit *>(QStringLiteral("lineEditQuery"));
    QTest::keyClicks(edit, QStringLiteral("ab"));
    edit->clear();
    // One signal per key, "a" then "ab", and a third with the empty text from clear().
    QCOMPARE(typed.count(), 3);
    QCOMPARE(typed.at(1).at(0).toString(), QStringLiteral("ab"));
    QCOMPARE(typed.at(2).at(0).toString(), QString());
}

void TestShortcutsQueryWidget::count_data()
{
    QTest::addColumn<int>("matches");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("next");

    // Next needs at least two matches; Last stays off until something has been stepped past.
    QTest::newRow("none") << 0 << "A total of find: 0 AP" << false;
    QTest::newRow("one") << 1 << "A total of find: 1 AP" << false;
    QTest::newRow("two") << 2 << "A total of find: 2 AP" << true;
}

void TestShortcutsQueryWidget::count()
{
    QFETCH(int, matches);
    QFETCH(QString, status);
    QFETCH(bool, next);

    ShortcutsQueryWidget widget({});
    auto *nextButton = widget.findChild<QPushButton *>(QStringLiteral("pushButton_findNext"));
    auto *lastButton = widget.findChild<QPushButton *>(QStringLiteral("pushButton_findLast"));
    QVERIFY(!nextButton->isEnabled());
    QVERIFY(!lastButton->isEnabled());
    // mid(0, matches) gives as many MACs as the count says: none for 0, just first for 1.
    widget.setQueryResult(matches, QList<MAC> { first, second }.mid(0, matches));
    QCOMPARE(widget.findChild<QLabel *>(QStringLiteral("label_status"))->text(), status);
    QCOMPARE(nextButton->isEnabled(), next);
    QVERIFY(!lastButton->isEnabled());
}

void TestShortcutsQueryWidget::stepping_data()
{
    QTest::addColumn<MAC>("current");
    // n = Next, l = Last, s = the window shows an AP outside the matches
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QList<MAC>>("shown");
    QTest::addColumn<bool>("nextEnabled");
    QTest::addColumn<bool>("lastEnabled");

    // From first, each Next shows the following match: second, then third.
    QTest::newRow("next, next") << first << "nn" << QList<MAC> { second, third } << true << true;
    // The third Next has nothing to show: Next turns off and Last stays on.
    QTest::newRow("third next runs past the end")
            << first << "nnn" << QList<MAC> { second, third } << false << true;
    QTest::newRow("then last goes back")
            << first << "nnnl" << QList<MAC> { second, third, second } << true << true;
    // From first: Next shows second, Last shows first, and the second Last has nothing before it,
    // so Last turns off.
    QTest::newRow("last before the first")
            << first << "nll" << QList<MAC> { second, first } << true << false;
    // From an AP outside the matches, Next starts at the first match.
    QTest::newRow("current not among the matches: next shows the first")
            << stranger << "n" << QList<MAC> { first } << true << true;
    // After second is shown the window moves to stranger, so Last shows nothing and turns off.
    QTest::newRow("current not among the matches: last switches off")
            << first << "nsl" << QList<MAC> { second } << true << false;
}

void TestShortcutsQueryWidget::stepping()
{
    QFETCH(MAC, current);
    QFETCH(QString, clicks);
    QFETCH(QList<MAC>, shown);
    QFETCH(bool, nextEnabled);
    QFETCH(bool, lastEnabled);

    ShortcutsQueryWidget widget({});
    Window window(widget);
    // Three matches, then the AP the window starts on.
    widget.setQueryResult(3, { first, second, third });
    widget.setFindApResult(current);
    auto *nextButton = widget.findChild<QPushButton *>(QStringLiteral("pushButton_findNext"));
    auto *lastButton = widget.findChild<QPushButton *>(QStringLiteral("pushButton_findLast"));
    for (const QChar click : clicks) {
        if (click == QLatin1Char('s'))
            widget.setFindApResult(stranger); // the window shows an AP outside the matches
        else
            (click == QLatin1Char('n') ? nextButton : lastButton)->click();
    }
    QCOMPARE(window.shown, shown);
    QCOMPARE(nextButton->isEnabled(), nextEnabled);
    QCOMPARE(lastButton->isEnabled(), lastEnabled);
}

void TestShortcutsQueryWidget::completerOffersInnerMatches()
{
    ShortcutsQueryWidget widget({ QStringLiteral("Lobby-East"), QStringLiteral("192.168.1.20"),
                                  QStringLiteral("00:1A:2B:3C:4D:5E") });
    QCompleter *completer
            = widget.findChild<QLineEdit *>(QStringLiteral("lineEditQuery"))->completer();
    QVERIFY(completer);
    // "east" finds "Lobby-East" and "3c:4d" finds the MAC: matching ignores case and looks inside
    // each entry, not just at its start.
    completer->setCompletionPrefix(QStringLiteral("east"));
    QCOMPARE(completer->completionCount(), 1);
    QCOMPARE(completer->currentCompletion(), QStringLiteral("Lobby-East"));
    completer->setCompletionPrefix(QStringLiteral("3c:4d"));
    QCOMPARE(completer->currentCompletion(), QStringLiteral("00:1A:2B:3C:4D:5E"));
}

// The rows take the height they need and no more, before and after the first count (a status
// line stretched over the spare height reads as an empty band), and the dialog keeps its height
// when the count arrives.
void TestShortcutsQueryWidget::bodyHasNoSpareBand()
{
    ShortcutsQueryWidget widget({});
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
    auto *status = widget.findChild<QLabel *>(QStringLiteral("label_status"));
    auto *next = widget.findChild<QPushButton *>(QStringLiteral("pushButton_findNext"));
    auto *body = widget.findChild<QWidget *>(QStringLiteral("widgetQueryCenter"));
    auto *grid = widget.findChild<QGridLayout *>(QStringLiteral("gridLayout"));
    QVERIFY(status && next && body && grid);
    const int height = widget.height();

    // -1 checks the layout before any count has arrived.
    for (const int matches : { -1, 3 }) {
        if (matches >= 0)
            widget.setQueryResult(matches, { first, second, third });
        // Lets pending layout requests run before anything is measured.
        QApplication::processEvents();
        const int needed = qMax(status->sizeHint().height(), status->minimumHeight());
        QVERIFY2(status->height() <= needed,
                 qPrintable(QStringLiteral("%1 > %2").arg(status->height()).arg(needed)));
        QVERIFY(status->height() >= status->fontMetrics().height());
        // bottom() is y + height - 1, so this counts the empty pixel rows under the Next button;
        // more than the grid's bottom margin means a spare band.
        const int below = body->height() - next->geometry().bottom() - 1;
        QVERIFY2(below <= grid->contentsMargins().bottom(), qPrintable(QString::number(below)));
        QCOMPARE(widget.height(), height);
    }
}

QTEST_MAIN(TestShortcutsQueryWidget)
#include "tst_shortcutsquerywidget.moc"
