/*
 * Builds one data row for each shipped Corvane_*.ts file in the source translations folder. Each
 * row copies its file into a temporary folder and runs lupdate from the source folder on that
 * copy, with the build's argument string split at '|'. Both files are then read into catalogues
 * keyed by context, source and disambiguation. Entries of the refreshed copy must exist in the
 * shipped file, be finished, and keep the source's numbered placeholders. Entries of the shipped
 * file must survive the refresh and not be marked vanished or obsolete. All faults are gathered
 * and reported in one failure.
 */
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

// Every shipped translation source must hold exactly the texts the code offers today, each of them
// translated: lupdate refreshes a copy with the update target's options, and the copy is compared
// with the shipped file.
class TestTranslationFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shippedFileIsComplete_data();
    void shippedFileIsComplete();
};

namespace {

// One message as read: type is the translation element's type attribute, empty when it has none.
// translations holds either the single text or each numerus form in order.
struct Entry
{
    QString type;
    QStringList translations;
};

// Key: context, source text and disambiguation, which together name one entry.
using Catalogue = QMap<QString, Entry>;

// For example, context "Main" and source "Quit" give "Main | Quit"; with disambiguation "menu"
// they give "Main | Quit (menu)".
QString key(const QString &context, const QString &source, const QString &comment)
{
    return context + QStringLiteral(" | ") + source
            + (comment.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(comment));
}

// Walks the XML as a stream and keeps the last context name seen. The message's fields are
// gathered and the entry is inserted at the message's end tag. If the file cannot be opened, or
// the XML is broken, error is set and false is returned; entries inserted before an XML error stay
// in the catalogue.
bool readCatalogue(const QString &path, Catalogue *catalogue, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    QString comment;
    QString text;
    // Character data counts only between the translation's start and end tags, because a plain
    // translation holds its text directly.
    bool inTranslation = false;
    Entry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        const auto name = xml.name();
        if (xml.isStartElement()) {
            if (name == QLatin1String("name")) {
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                source.clear();
                comment.clear();
                // Fields are reset at each message so nothing carries over from the one before;
                // the context stays.
                entry = Entry();
            } else if (name == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (name == QLatin1String("comment")) {
                comment = xml.readElementText();
            } else if (name == QLatin1String("translation")) {
                // readElementText is not used here: a numerus translation holds child elements, so
                // its text is gathered piece by piece.
                entry.type = xml.attributes().value(QLatin1String("type")).toString();
                text.clear();
                inTranslation = true;
            } else if (name == QLatin1String("numerusform")) {
                entry.translations << xml.readElementText();
            } else if (name != QLatin1String("TS") && name != QLatin1String("context")) {
                // TS and context are entered, so their children are visited; any other unknown
                // element is skipped whole, with its children.
                xml.skipCurrentElement(); // locations, translator comments, old sources
            }
        } else if (xml.isCharacters() && inTranslation) {
            text += xml.text();
        } else if (xml.isEndElement() && name == QLatin1String("translation")) {
            inTranslation = false;
            // A numerus entry holds its forms in children; the others hold the text itself.
            if (entry.translations.isEmpty())
                entry.translations << text;
        } else if (xml.isEndElement() && name == QLatin1String("message")) {
            // A second message with the same key overwrites the first.
            catalogue->insert(key(context, source, comment), entry);
        }
    }
    if (xml.hasError()) {
        *error = xml.errorString();
        return false;
    }
    return true;
}

// Collects %1 to %99 and their %L forms, then sorts them and drops duplicates, so order and
// repetition do not matter: "%2 of %1, %1" gives %1 and %2.
QStringList placeholders(const QString &text)
{
    // %n may be left out of a plural form ("ein AP"), the numbered ones never.
    static const QRegularExpression pattern(QStringLiteral("%L?\\d{1,2}"));
    QStringList found;
    auto it = pattern.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    found.sort();
    found.removeDuplicates();
    return found;
}

// Everything after the first " | " is kept, so a disambiguation suffix " (…)" stays part of the
// text searched for placeholders.
QString sourceOf(const QString &entryKey)
{
    return entryKey.section(QStringLiteral(" | "), 1);
}

} // namespace

void TestTranslationFiles::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(HALVARD_LUPDATE)), HALVARD_LUPDATE);
    // At least one file must exist; otherwise the data function would yield no rows, and the test
    // would pass without checking anything.
    QVERIFY(!QDir(QStringLiteral(HALVARD_SOURCE_DIR "/translations"))
                     .entryList({ QStringLiteral("Corvane_*.ts") }, QDir::Files)
                     .isEmpty());
}

void TestTranslationFiles::shippedFileIsComplete_data()
{
    QTest::addColumn<QString>("shipped");
    const QDir dir(QStringLiteral(HALVARD_SOURCE_DIR "/translations"));
    const QStringList files = dir.entryList({ QStringLiteral("Corvane_*.ts") }, QDir::Files);
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << dir.filePath(file);
}

void TestTranslationFiles::shippedFileIsComplete()
{
    QFETCH(QString, shipped);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The copy keeps the shipped file's name, so lupdate treats it as the same language file.
    const QString refreshed = dir.filePath(QFileInfo(shipped).fileName());
    QVERIFY(QFile::copy(shipped, refreshed));

    QProcess lupdate;
    // Relative paths in the build's arguments are resolved from the source folder.
    lupdate.setWorkingDirectory(QStringLiteral(HALVARD_SOURCE_DIR));
    // Merged channels let the failure message show lupdate's errors and its output together.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList arguments
            = QStringLiteral(HALVARD_LUPDATE_ARGS).split(QLatin1Char('|'), Qt::SkipEmptyParts)
            + QStringList { QStringLiteral("-ts"), refreshed };
    lupdate.start(QStringLiteral(HALVARD_LUPDATE), arguments);
    QVERIFY(lupdate.waitForFinished(120000));
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
             lupdate.readAll().constData());

    Catalogue before;
    Catalogue after;
    QString error;
    QVERIFY2(readCatalogue(shipped, &before, &error), qPrintable(error));
    QVERIFY2(readCatalogue(refreshed, &after, &error), qPrintable(error));
    // An empty refreshed catalogue would make every later check pass.
    QVERIFY(!after.isEmpty());

    QStringList faults;
    // Only the first failing check is reported for an entry. Placeholders are compared per form,
    // so a plural entry with two wrong forms is listed twice.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            faults << QStringLiteral("missing: ") + it.key();
        else if (it->type == QLatin1String("unfinished") || it->translations.contains(QString()))
            faults << QStringLiteral("unfinished: ") + it.key();
        else
            for (const QString &translation : it->translations)
                if (placeholders(translation) != placeholders(sourceOf(it.key())))
                    faults << QStringLiteral("placeholders differ: ") + it.key();
    }
    // Also counts entries that the shipped file itself marks vanished or obsolete, not just those
    // that lupdate dropped.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()) || it->type == QLatin1String("vanished")
            || it->type == QLatin1String("obsolete"))
            faults << QStringLiteral("vanished: ") + it.key();
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestTranslationFiles)
#include "tst_translationfiles.moc"
