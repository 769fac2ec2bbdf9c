/*
 * Runs one executable in several roles: main looks at the first argument before any application
 * object exists, and the tests start copies of this same binary with "--hold-lock", "--second" or
 * "--identity". Every copy started through start() gets the suite's temporary folder as its
 * runtime folder, so the holder and the later copies compete for one lock file. The tests read
 * what the copies print ("held", "claimed" or "message: …") and their exit codes to learn how the
 * instance check ended. They also time the second copy, which separates a refusal after the wait
 * from a start at once. The port tests bind the management ports themselves, and run only when
 * main entered a network of its own.
 */
#include "app/application.h"
#include "common/applicationidentity.h"
#include "protocol/communicationcenter.h"
#include "settings/instancelock.h"
#include "support/appeernetwork.h"
#include "ui/basedialog.h"
#include "ui/modalrunner.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUdpSocket>
#include <QtTest>

#include <csignal>
#include <pwd.h>
#include <unistd.h>

using namespace norvik::regist;

// The test drives copies of itself: "--hold-lock" plays a running first instance (it takes the lock
// and waits), "--second" starts up as the program does and reports how the instance check ended.
// As root the suite and its copies run in a network of their own, where it may hold the management
// ports itself.
class TestApplication : public QObject
{
    Q_OBJECT

public:
    // ownNetwork is what main got from entering the private network; whyNot is its reason when
    // that failed, and becomes the skip message of the port tests.
    TestApplication(bool ownNetwork, const QString &whyNot)
        : m_ownNetwork(ownNetwork), m_whyNot(whyNot)
    {
    }

private slots:
    void initTestCase();
    void secondInstanceIsRefusedAfterTheWait();
    void lockIsFreeOnceTheHolderIsKilled();
    void holderEndingDuringTheWaitLetsTheSecondStart();
    void heldManagementPortRefusesTheStart_data();
    void heldManagementPortRefusesTheStart();
    void identityAndStyleSheet();

private:
    // Starts a copy of this executable in the given mode and returns at once; the caller waits for
    // output or the end. The process is a child of the test object, so it is deleted with it.
    QProcess *start(const QString &mode);
    bool m_ownNetwork = false;
    QString m_whyNot;
    // One folder for the whole run: every copy uses it as runtime folder, which is what puts them
    // on the same lock.
    QTemporaryDir m_tmp;
};

void TestApplication::initTestCase()
{
    QVERIFY(m_tmp.isValid());
}

QProcess *TestApplication::start(const QString &mode)
{
    auto *process = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A private runtime folder: the lock file never meets a real instance of the tool.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_tmp.path());
    process->setProcessEnvironment(environment);
    // The path is this test binary's own, so main's mode dispatch in the copy decides what it
    // does.
    process->start(QCoreApplication::applicationFilePath(), { mode });
    return process;
}

namespace {

// Consumes lines until one equals line after trimming, for at most ten seconds. Earlier lines are
// dropped. It gives false on timeout, and also when the process ends without writing it.
bool waitForLine(QProcess *process, const QByteArray &line)
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (process->canReadLine() && process->readLine().trimmed() == line)
            return true;
        // Waits up to 100 ms for more output, so the deadline is checked at least that often.
        process->waitForReadyRead(100);
    }
    return false;
}

} // namespace

void TestApplication::secondInstanceIsRefusedAfterTheWait()
{
    QProcess *first = start(QStringLiteral("--hold-lock"));
    // The second copy may start only once the holder has the lock; otherwise it could claim first.
    QVERIFY(waitForLine(first, "held"));

    // The clock starts before the launch, so the elapsed time includes the copy's own start-up.
    QElapsedTimer clock;
    clock.start();
    QProcess *second = start(QStringLiteral("--second"));
    QVERIFY(second->waitForFinished(15000));
    const qint64 elapsed = clock.elapsed();
    // The refusal must come after the wait: not before 2900 ms, and well before 8000 ms.
    QVERIFY2(elapsed >= 2900 && elapsed < 8000, qPrintable(QString::number(elapsed)));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 255); // -1 as the shell sees it
    // The refused user learns which process to look for.
    QCOMPARE(QString::fromUtf8(second->readAllStandardOutput().trimmed()),
             QStringLiteral(
                     "message: There's already a program running!\nProcess %1 (tst_application) "
                     "holds the lock.")
                     .arg(first->processId()));
    // The holder is still running when the refusal arrives, so the second copy did not take the
    // lock from it. It is then killed and reaped, so it does not hold the lock for the next test.
    QCOMPARE(first->state(), QProcess::Running);
    first->kill();
    first->waitForFinished();
}

void TestApplication::lockIsFreeOnceTheHolderIsKilled()
{
    QProcess *first = start(QStringLiteral("--hold-lock"));
    QVERIFY(waitForLine(first, "held"));
    first->kill(); // SIGKILL: no chance to clean up
    QVERIFY(first->waitForFinished());
    // A killed process reports CrashExit, which confirms that the holder never left through a
    // normal exit.
    QCOMPARE(first->exitStatus(), QProcess::CrashExit);

    QElapsedTimer clock;
    clock.start();
    QProcess *second = start(QStringLiteral("--second"));
    QVERIFY(second->waitForFinished(15000));
    // Under 2000 ms: a lock whose holder died is taken at once, without the wait seen in the
    // refused case.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(second->readAllStandardOutput().trimmed(), QByteArray("claimed"));
}

void TestApplication::holderEndingDuringTheWaitLetsTheSecondStart()
{
    QProcess *first = start(QStringLiteral("--hold-lock"));
    QVERIFY(waitForLine(first, "held"));
    QElapsedTimer clock;
    clock.start();
    QProcess *second = start(QStringLiteral("--second"));
    // The holder dies about one second into the second copy's wait.
    QTest::qWait(1000);
    first->kill();
    QVERIFY(second->waitForFinished(15000));
    // Below the 2900 ms floor of a refusal: the copy claimed as soon as the lock came free, not at
    // the end of its wait.
    QVERIFY2(clock.elapsed() < 2900, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(second->readAllStandardOutput().trimmed(), QByteArray("claimed"));
}

void TestApplication::heldManagementPortRefusesTheStart_data()
{
    QTest::addColumn<quint16>("port");
    QTest::addColumn<QString>("address");
    // refused tells whether a socket bound on that address and port must make the start fail.
    QTest::addColumn<bool>("refused");

    // Another user's copy holds no lock this user can see, but it holds the tool's ports.
    QTest::newRow("the tool's version 2 answer port")
            << CommunicationCenter::Version2MulticastBindPort << QStringLiteral("0.0.0.0") << true;
    // The ports the APs use as well: an AP simulator on this machine is no copy of the tool.
    QTest::newRow("simulated APs' version 1 group port")
            << CommunicationCenter::Version1MulticastPort << QStringLiteral("0.0.0.0") << false;
    // A socket on another loopback address, on the unicast port, is not taken for a copy of the
    // tool.
    QTest::newRow("simulated AP on a loopback address")
            << CommunicationCenter::Version2UnicastBindPort << QStringLiteral("127.0.0.2") << false;
}

void TestApplication::heldManagementPortRefusesTheStart()
{
    QFETCH(quint16, port);
    QFETCH(QString, address);
    QFETCH(bool, refused);
    if (!m_ownNetwork)
        QSKIP(qPrintable(QStringLiteral("the management ports of the host stay untouched: ")
                         + m_whyNot));
    QUdpSocket held;
    // Both flags let other sockets bind the same address and port as well. In the accepted rows,
    // the copy's own binding is therefore not blocked by this one.
    QVERIFY(held.bind(QHostAddress(address), port,
                      QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));

    QProcess *second = start(QStringLiteral("--second"));
    QVERIFY(second->waitForFinished(15000));
    const QString output = QString::fromUtf8(second->readAllStandardOutput().trimmed());
    // In the accepted rows the copy starts as if the port were free.
    if (!refused) {
        QCOMPARE(output, QStringLiteral("claimed"));
        QCOMPARE(second->exitCode(), 0);
        return;
    }
    QCOMPARE(second->exitCode(), 255);
    // The socket belongs to this test process, so the message names this process's pid and the
    // user name looked up for the current uid.
    const struct passwd *user = ::getpwuid(::getuid());
    QVERIFY(user);
    QCOMPARE(output,
             QStringLiteral(
                     "message: There's already a program running!\nPort %1 is in use by process %2 "
                     "(tst_application) of user %3.")
                     .arg(port)
                     .arg(QCoreApplication::applicationPid())
                     .arg(QString::fromLocal8Bit(user->pw_name)));

    // Once the socket is closed the same start succeeds, which shows that the refusal came from
    // the held port alone.
    held.close();
    QProcess *third = start(QStringLiteral("--second"));
    QVERIFY(third->waitForFinished(15000));
    QCOMPARE(third->readAllStandardOutput().trimmed(), QByteArray("claimed"));
}

void TestApplication::identityAndStyleSheet()
{
    QProcess *child = start(QStringLiteral("--identity"));
    QVERIFY(child->waitForFinished(15000));
    QCOMPARE(child->exitCode(), 0);
    const QList<QByteArray> lines = child->readAllStandardOutput().trimmed().split('\n');
    // The first line holds domain, organization name, application name and version, separated by
    // spaces; the second holds the style sheet's length.
    QCOMPARE(lines.value(0), QByteArray("norvik Pellwick Halvard 1.5.5"));
    // The whole compiled-in style sheet is the application's.
    QVERIFY(lines.value(1).toInt() > 2000);
}

namespace {

// Takes the lock with no wait, and exits with 2 when it is already taken. Otherwise it prints
// "held" and runs the event loop until it is killed, so the lock lasts as long as the process.
int holdLock()
{
    InstanceLock lock(ApplicationIdentity::applicationName(), InstanceLock::defaultPlaces(), {});
    if (!lock.acquire(0))
        return 2;
    QTextStream(stdout) << "held" << Qt::endl;
    return QCoreApplication::exec();
}

// Builds the real Application and replaces modal dialogs with a hook. The hook prints the dialog's
// message text and returns 1 in place of waiting for a user. claimInstance's code becomes the exit
// code, seen by the tests as 255 for a refusal.
int startAsSecond(int argc, char **argv)
{
    Application application(argc, argv);
    QTextStream out(stdout);
    ModalRunner::setHook([&out](QDialog &dialog) {
        out << "message: " << static_cast<BaseDialog &>(dialog).messageText() << Qt::endl;
        return 1;
    });
    const int code = application.claimInstance();
    if (code == 0)
        out << "claimed" << Qt::endl;
    return code;
}

// Builds the Application only for what its constructor sets: the identity fields and the style
// sheet, printed for identityAndStyleSheet.
int printIdentity(int argc, char **argv)
{
    Application application(argc, argv);
    QTextStream(stdout) << QCoreApplication::organizationDomain() << ' '
                        << QCoreApplication::organizationName() << ' '
                        << QCoreApplication::applicationName() << ' '
                        << QCoreApplication::applicationVersion() << '\n'
                        << application.styleSheet().size() << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // Dispatch comes before any QApplication. Each child mode builds its own: a bare
    // QCoreApplication for the holder, the real Application for the others.
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--hold-lock") {
        QCoreApplication core(argc, argv);
        return holdLock();
    }
    if (mode == "--second")
        return startAsSecond(argc, argv);
    if (mode == "--identity")
        return printIdentity(argc, argv);
    QString whyNot;
    // The network is entered before the QApplication exists. Its result decides whether the port
    // tests run or skip.
    const bool ownNetwork = test::enterPrivateLoopbackNetwork(&whyNot);
    QApplication app(argc, argv);
    TestApplication test(ownNetwork, whyNot);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
