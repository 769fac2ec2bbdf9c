/*
 * Builds a throwaway set of keys and certificates in a test's folder by running the openssl
 * command-line tool: two self-signed CAs, then a broker key and signing request that the first CA
 * signs with the requested subjectAltName entries. create stops at the first failing step and
 * reports it through *error. run executes and checks each tool invocation, and file maps each bare
 * name into the folder.
 */
#include "testcertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace norvik::regist::test {

QString TestCertificates::file(const QString &name) const
{
    return QDir(m_folder).filePath(name);
}

bool TestCertificates::run(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    // Merges stderr into stdout, so the failure text in *error holds whatever the tool printed.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Fails on a run still going after 30 seconds, on a crash, or on a non-zero exit code.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        *error = QStringLiteral("%1 %2 failed: %3")
                         .arg(program, arguments.join(QLatin1Char(' ')),
                              QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

bool TestCertificates::create(const QStringList &serverNames, QString *error)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        *error = QStringLiteral("openssl is not installed");
        return false;
    }
    // A new P-256 elliptic-curve key, written without a passphrase (-nodes) so that no prompt is
    // needed.
    const QStringList ecKey { QStringLiteral("-newkey"), QStringLiteral("ec"),
                              QStringLiteral("-pkeyopt"),
                              QStringLiteral("ec_paramgen_curve:prime256v1"),
                              QStringLiteral("-nodes") };
    // Both CAs are self-signed for two days with their own name as CN; only ca goes on to sign the
    // broker certificate.
    for (const QString &ca : { QStringLiteral("ca"), QStringLiteral("other-ca") }) {
        if (!run(openssl,
                 QStringList { QStringLiteral("req"), QStringLiteral("-x509") }
                         << ecKey
                         << QStringList { QStringLiteral("-keyout"),
                                          file(ca + QStringLiteral(".key")), QStringLiteral("-out"),
                                          file(ca + QStringLiteral(".crt")),
                                          QStringLiteral("-days"), QStringLiteral("2"),
                                          QStringLiteral("-subj"), QStringLiteral("/CN=") + ca },
                 error))
            return false;
    }
    // Without -x509, req writes a signing request with CN broker instead of a certificate.
    if (!run(openssl,
             QStringList { QStringLiteral("req") }
                     << ecKey
                     << QStringList { QStringLiteral("-keyout"), serverKey(),
                                      QStringLiteral("-out"), file(QStringLiteral("server.csr")),
                                      QStringLiteral("-subj"), QStringLiteral("/CN=broker") },
             error))
        return false;
    QFile extensions(file(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly)) {
        *error = extensions.errorString();
        return false;
    }
    extensions.write("subjectAltName = " + serverNames.join(QLatin1Char(',')).toUtf8() + '\n');
    extensions.close();
    // -CAcreateserial lets openssl create the CA's serial file on first use.
    return run(openssl,
               { QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                 file(QStringLiteral("server.csr")), QStringLiteral("-CA"), caFile(),
                 QStringLiteral("-CAkey"), file(QStringLiteral("ca.key")),
                 QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), serverCertificate(),
                 QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                 file(QStringLiteral("server.ext")) },
               error);
}

} // namespace norvik::regist::test
