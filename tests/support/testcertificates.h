#pragma once

#include <QString>
#include <QStringList>

namespace norvik::regist::test {

// Certificates made with openssl for one test, in a folder the test owns: the installation's CA
// (ca.crt, ca.key), a broker certificate it signs (server.crt, server.key) and a CA nobody
// configured (other-ca.crt), so that a client can be shown to refuse a broker it cannot verify.
class TestCertificates final
{
public:
    explicit TestCertificates(const QString &folder) : m_folder(folder) { }

    // serverNames: the broker certificate's subjectAltName entries ("IP:127.0.0.1",
    // "DNS:localhost"). False with the reason when openssl is missing or failed.
    bool create(const QStringList &serverNames, QString *error);

    QString file(const QString &name) const;
    QString caFile() const { return file(QStringLiteral("ca.crt")); }
    QString otherCaFile() const { return file(QStringLiteral("other-ca.crt")); }
    QString serverCertificate() const { return file(QStringLiteral("server.crt")); }
    QString serverKey() const { return file(QStringLiteral("server.key")); }

    // Runs a program to its end; false with its output in *error otherwise.
    static bool run(const QString &program, const QStringList &arguments, QString *error);

private:
    QString m_folder;
};

} // namespace norvik::regist::test
