/*
 * Table tests of the inputrules validators. Most of them return an empty string for acceptable
 * text, and otherwise the given label followed by one of the suffixes below. The rows therefore
 * name only the suffix and also fix which rule is reported first when text breaks several.
 * ipAddressError and portError also write a result through a pointer, and the rows expect that
 * write only on success. The port and manage-password validators build messages of their own.
 */
#include "ui/inputrules.h"

#include <QtTest>

using namespace norvik::regist;

namespace {

// These suffixes are appended to the label; whole messages are compared, so the wording must match
// exactly.
const QString notIp = QStringLiteral(" is not valid ip address");
const QString charset = QStringLiteral(" can only contain Chinese, English, digital and the "
                                       "following special character: !@#^&*()+_-={}[]|:.?");
const QString tooLong = QStringLiteral(" maximum length cannot exceed 32 bits");
const QString edgeBlank = QStringLiteral(" front and rear ends can't not be space character");
const QString wide = QStringLiteral(" can't not be angle of characters and Chinese characters");
const QString spaceSign = QStringLiteral(" can't not be space ~$%\"<>`\\;',/ character");
const QString shortKey = QStringLiteral(" can't less than eight");
const QString empty = QStringLiteral(" can not be null or empty");

// A count of 0 or less gives an empty string.
QString repeated(const QString &unit, int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

} // namespace

class TestInputRules final : public QObject
{
    Q_OBJECT

private slots:
    void ipAddress_data();
    void ipAddress();
    void ssid_data();
    void ssid();
    void key_data();
    void key();
    void passwords_data();
    void passwords();
    void port_data();
    void port();
    void managePassword_data();
    void managePassword();
};

void TestInputRules::ipAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("normalised");

    const QString msg = QStringLiteral("Gateway") + notIp;
    QTest::newRow("private address") << "192.168.1.20" << QString() << "192.168.1.20";
    // Parts with leading zeros are read as decimal and written back without them, so 01 becomes 1
    // and 09 becomes 9.
    QTest::newRow("leading zeros read as decimal") << "192.168.01.09" << QString() << "192.168.1.9";
    QTest::newRow("class A host") << "10.0.0.1" << QString() << "10.0.0.1";
    QTest::newRow("link-local") << "169.254.3.4" << QString() << "169.254.3.4";
    // 223 is the highest first part accepted; the rows below reject a first part of 0, 127, 239
    // and 240 up to 255.
    QTest::newRow("last unicast block") << "223.255.255.254" << QString() << "223.255.255.254";
    QTest::newRow("unspecified") << "0.0.0.0" << msg << QString();
    QTest::newRow("incomplete") << "192.168.1." << msg << QString();
    QTest::newRow("empty inner part") << "192..1.1" << msg << QString();
    QTest::newRow("three parts") << "192.168.1" << msg << QString();
    QTest::newRow("five parts") << "1.2.3.4.5" << msg << QString();
    QTest::newRow("above 255") << "192.168.1.256" << msg << QString();
    QTest::newRow("letters") << "192.168.a.1" << msg << QString();
    QTest::newRow("signed part") << "192.168.+1.1" << msg << QString();
    QTest::newRow("this network") << "0.1.2.3" << msg << QString();
    QTest::newRow("loopback") << "127.0.0.1" << msg << QString();
    QTest::newRow("multicast") << "239.255.255.250" << msg << QString();
    QTest::newRow("reserved") << "240.0.0.1" << msg << QString();
    QTest::newRow("broadcast") << "255.255.255.255" << msg << QString();
}

void TestInputRules::ipAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(QString, normalised);
    QString out = QStringLiteral("untouched");
    QCOMPARE(inputrules::ipAddressError(text, QStringLiteral("Gateway"), &out), error);
    // On error out must keep its earlier value, so the function writes it only for valid input.
    QCOMPARE(out, error.isEmpty() ? normalised : QStringLiteral("untouched"));
}

void TestInputRules::ssid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("ASCII letters and digits") << "Office24" << QString();
    QTest::newRow("every allowed sign") << "a!@#^&*()+_-={}[]|:.?b" << QString();
    QTest::newRow("inner blank") << "guest net" << QString();
    QTest::newRow("Chinese") << QStringLiteral("办公室无线") << QString();
    // The accepted ideograph range runs from U+4E00 to U+9FA5 inclusive, and U+9FA6 is rejected
    // below.
    QTest::newRow("first and last ideograph of the range")
            << QString(QChar(0x4e00)) + QChar(0x9fa5) << QString();
    // Length is counted in UTF-8 bytes, three for each of these ideographs: ten make 30, within
    // the limit of 32, and eleven make 33, beyond it.
    QTest::newRow("ten ideographs, 30 bytes") << repeated(QStringLiteral("网"), 10) << QString();
    QTest::newRow("32 ASCII characters") << repeated(QStringLiteral("a"), 32) << QString();
    QTest::newRow("semicolon") << "guest;net" << charset;
    QTest::newRow("dollar") << "a$b" << charset;
    QTest::newRow("quote") << "a'b" << charset;
    QTest::newRow("ideograph after the range") << QString(QChar(0x9fa6)) << charset;
    QTest::newRow("Hangul") << QStringLiteral("한국") << charset;
    QTest::newRow("full-width letter") << QStringLiteral("Ａ") << charset;
    QTest::newRow("accented letter") << QStringLiteral("café") << charset;
    QTest::newRow("eleven ideographs, 33 bytes") << repeated(QStringLiteral("网"), 11) << tooLong;
    QTest::newRow("33 ASCII characters") << repeated(QStringLiteral("a"), 33) << tooLong;
    QTest::newRow("trailing blank") << "abc " << edgeBlank;
    QTest::newRow("leading blank") << " abc" << edgeBlank;
    // Forty letters and a semicolon break both rules, and the character set error is the one
    // reported.
    QTest::newRow("set checked before length")
            << repeated(QStringLiteral("a"), 40) + QLatin1Char(';') << charset;
}

void TestInputRules::ssid()
{
    QFETCH(QString, text);
    QFETCH(QString, suffix);
    const QString label = QStringLiteral("2G SSID");
    QCOMPARE(inputrules::ssidError(text, label), suffix.isEmpty() ? QString() : label + suffix);
}

void TestInputRules::key_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("eight characters") << "abcd1234" << QString();
    // In these rows a key is accepted from 8 to 63 characters.
    QTest::newRow("63 characters") << repeated(QStringLiteral("k"), 63) << QString();
    QTest::newRow("allowed signs") << "a!@#^&*()-_=+" << QString();
    QTest::newRow("seven characters") << "abc1234" << shortKey;
    QTest::newRow("empty") << "" << shortKey;
    // Three characters would also be too short, but the blank is reported, so the sign check comes
    // before the length check.
    QTest::newRow("blank before length") << "a b" << spaceSign;
    QTest::newRow("Chinese") << QStringLiteral("密码密码密码密码") << wide;
    QTest::newRow("full-width digit") << QStringLiteral("abcdefg１") << wide;
    // Each listed sign, appended to an otherwise valid eight-character key, must be rejected on
    // its own.
    for (const QChar sign : QStringLiteral("$%<>\"`;,~/'\\"))
        QTest::addRow("sign %c", sign.toLatin1()) << QStringLiteral("abcdefgh") + sign << spaceSign;
}

void TestInputRules::key()
{
    QFETCH(QString, text);
    QFETCH(QString, suffix);
    const QString label = QStringLiteral("2G SSID wireless password");
    QCOMPARE(inputrules::keyError(text, label), suffix.isEmpty() ? QString() : label + suffix);
}

void TestInputRules::passwords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("passwordSuffix");
    QTest::addColumn<QString>("nonEmptySuffix");

    // passwordError accepts empty text; nonEmptyPasswordError differs only in rejecting it.
    QTest::newRow("one character") << "a" << QString() << QString();
    QTest::newRow("empty") << "" << QString() << empty;
    QTest::newRow("blank") << "ad min" << spaceSign << spaceSign;
    QTest::newRow("backslash") << "ad\\min" << spaceSign << spaceSign;
    QTest::newRow("Chinese") << QStringLiteral("管理") << wide << wide;
    // A blank between ideographs still reports the wide-character error, so that check comes
    // first.
    QTest::newRow("wide checked before signs") << QStringLiteral("管 理") << wide << wide;
}

void TestInputRules::passwords()
{
    QFETCH(QString, text);
    QFETCH(QString, passwordSuffix);
    QFETCH(QString, nonEmptySuffix);
    const QString label = QStringLiteral("New Password");
    QCOMPARE(inputrules::passwordError(text, label),
             passwordSuffix.isEmpty() ? QString() : label + passwordSuffix);
    QCOMPARE(inputrules::nonEmptyPasswordError(text, label),
             nonEmptySuffix.isEmpty() ? QString() : label + nonEmptySuffix);
}

void TestInputRules::port_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("port");

    const QString invalid = QStringLiteral("AC Port is not valid.\nDo you give up this amendment?");
    QTest::newRow("80") << "80" << QString() << 80;
    QTest::newRow("1") << "1" << QString() << 1;
    QTest::newRow("65535") << "65535" << QString() << 65535;
    // Empty text gets its own message, distinct from the one for invalid text.
    QTest::newRow("empty") << ""
                           << QStringLiteral("AC Port is Null.\nDo you give up this amendment?")
                           << -1;
    QTest::newRow("0") << "0" << invalid << -1;
    QTest::newRow("65536") << "65536" << invalid << -1;
    QTest::newRow("80a") << "80a" << invalid << -1;
    // Only plain digits are accepted: a sign or a leading blank makes the text invalid even when
    // the number would be in range.
    QTest::newRow("plus sign") << "+80" << invalid << -1;
    QTest::newRow("blank") << " 80" << invalid << -1;
    QTest::newRow("negative") << "-1" << invalid << -1;
}

void TestInputRules::port()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(int, port);
    // The value starts at -1, so the failing rows can expect it unchanged.
    int out = -1;
    QCOMPARE(inputrules::portError(text, QStringLiteral("AC Port"), &out), error);
    QCOMPARE(out, port);
}

void TestInputRules::managePassword_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("valid") << "admin" << QString();
    // Empty text gets a message of its own instead of label plus suffix, and the label Manage
    // Password comes from the validator itself.
    QTest::newRow("empty has its own message")
            << "" << QStringLiteral("Manage password can not be null or empty");
    QTest::newRow("sign") << "adm;in" << QStringLiteral("Manage Password") + spaceSign;
}

void TestInputRules::managePassword()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QCOMPARE(inputrules::managePasswordError(text), error);
}

// No widgets are created, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(TestInputRules)
#include "tst_inputrules.moc"
