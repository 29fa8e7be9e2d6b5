#include "CertificateAuthority.h"
#include "Certificates.h"
#include "KestrivoError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <latch>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <thread>

using namespace Certificates;

// The PC's own certificate authority as phones and the server meet it: chains that OpenSSL
// verifies for exactly the names given, keys for the owner only, the same certificate until
// something changes, one authority however many programs start at once, and the command line
// that hands its certificate to phones.
class tst_CertificateAuthority : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    int m_run = 0;

    // A new folder for each authority, inside the test's temporary folder.
    QString freshFolder() { return m_root.path() + QStringLiteral("/ca%1/webunit/").arg(++m_run); }

    static const QDateTime& start() {
        static const QDateTime at(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
        return at;
    }

    static QByteArray fileBytes(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static Certificate certificateAt(const QByteArray& pem, int index) {
        qsizetype from = 0;
        for (int i = 0; i < index; ++i)
            from = pem.indexOf("-----BEGIN CERTIFICATE-----", from + 1);
        return readCertificate(pem.mid(from));
    }

    // What OpenSSL says of the chain's first certificate for a server of this host, at this time,
    // with only the authority trusted. 0 (X509_V_OK) is trusted.
    static int verify(const QByteArray& chain, const QByteArray& authority, const QString& host,
                      const QDateTime& at = start()) {
        const Certificate leaf = certificateAt(chain, 0);
        const Certificate anchor = readCertificate(authority);
        X509_STORE* store = X509_STORE_new();
        X509_STORE_add_cert(store, anchor.get());
        X509_STORE_CTX* context = X509_STORE_CTX_new();
        X509_STORE_CTX_init(context, store, leaf.get(), nullptr);
        X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context);
        X509_VERIFY_PARAM_set_purpose(parameters, X509_PURPOSE_SSL_SERVER);
        X509_VERIFY_PARAM_set_time(parameters, time_t(at.toSecsSinceEpoch()));
        const QByteArray name = host.toLatin1();
        if (!parseHost(host)->address)
            X509_VERIFY_PARAM_set1_host(parameters, name.constData(), 0);
        else
            X509_VERIFY_PARAM_set1_ip_asc(parameters, name.constData());
        const int result = X509_verify_cert(context) == 1 ? X509_V_OK : X509_STORE_CTX_get_error(context);
        X509_STORE_CTX_free(context);
        X509_STORE_free(store);
        ERR_clear_error();
        return result;
    }

    static bool critical(X509* certificate, int nid) {
        return X509_EXTENSION_get_critical(X509_get_ext(certificate, X509_get_ext_by_NID(certificate, nid, -1))) == 1;
    }

    static mode_t modeOf(const QString& path) {
        struct stat status {};
        return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
    }

    static QString errorOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const KestrivoError& error) {
            return error.description();
        }
        return {};
    }

    static QString program() { return qEnvironmentVariable("KESTRIVO_BINARY_DIR") + "/bin/kestrivo-cli"; }

    const QStringList Hosts{"192.168.1.20", "10.0.0.7", "127.0.0.1", "::1",      "fe80::1%eth0",
                            "fd00::5",      "pc1",      "pc1.local", "localhost"};

private Q_SLOTS:
    void chainVerifiesForEveryGivenHostAndNoOther() {
        const QString folder = freshFolder();
        const CertificateAuthority authority(folder, "pc1");
        const CertificateAuthority::ServerCertificate server = authority.serverCertificate(
            Hosts + QStringList{"203.0.113.9", "www.example.com", "not a name!", "[::ffff:172.20.10.2]"}, start());
        const QByteArray anchor = authority.authority(start()).certificatePem;

        QCOMPARE(server.names, QStringList({"192.168.1.20", "10.0.0.7", "127.0.0.1", "::1", "fe80::1", "fd00::5", "pc1",
                                            "pc1.local", "localhost", "172.20.10.2"}));
        QCOMPARE(server.leftOut, QStringList({"203.0.113.9", "www.example.com", "not a name!"}));
        for (const QString& host : server.names)
            QVERIFY2(verify(server.chainPem, anchor, host) == X509_V_OK, qPrintable(host));
        QCOMPARE(verify(server.chainPem, anchor, "192.168.1.21"), int(X509_V_ERR_IP_ADDRESS_MISMATCH));
        QCOMPARE(verify(server.chainPem, anchor, "203.0.113.9"), int(X509_V_ERR_IP_ADDRESS_MISMATCH));
        QCOMPARE(verify(server.chainPem, anchor, "pc2.local"), int(X509_V_ERR_HOSTNAME_MISMATCH));
        QCOMPARE(verify(server.chainPem, anchor, "pc1", start().addDays(-2)), int(X509_V_ERR_CERT_NOT_YET_VALID));
        QCOMPARE(verify(server.chainPem, anchor, "pc1", server.expires.addSecs(1)), int(X509_V_ERR_CERT_HAS_EXPIRED));

        // The chain's second certificate is the authority's; the key is the chain's.
        QCOMPARE(certificatePem(certificateAt(server.chainPem, 1).get()), anchor);
        const Key key = readKey(server.keyPem);
        QVERIFY(key && X509_check_private_key(certificateAt(server.chainPem, 0).get(), key.get()) == 1);
        QCOMPARE(fileBytes(server.chainFile), server.chainPem);
        QCOMPARE(fileBytes(server.keyFile), server.keyPem);

        // Even with the authority's key in hand, no certificate for a public site or address is
        // trusted: the authority's name constraints forbid them.
        const Key authorityKey = readKey(fileBytes(folder + "authority.key"));
        QVERIFY(authorityKey);
        const Key stolen = makeKey();
        for (const HostName& name : {HostName{false, "www.example.com"}, HostName{true, "8.8.8.8"},
                                     HostName{false, "pc2"}, HostName{true, "2001:db8::1"}}) {
            const Certificate forged = makeServer(stolen.get(), "forged", {name}, readCertificate(anchor).get(),
                                                  authorityKey.get(), start(), start().addDays(30));
            QCOMPARE(verify(certificatePem(forged.get()), anchor, name.text, start().addDays(1)),
                     int(X509_V_ERR_PERMITTED_VIOLATION));
        }
    }

    void certificatesCarryWhatPhonesRequire() {
        const CertificateAuthority authority(freshFolder(), "pc1");
        const CertificateAuthority::Authority made = authority.authority(start());
        const Certificate anchor = readCertificate(made.certificatePem);
        QCOMPARE(made.name, QString("Kestrivo on pc1"));
        QCOMPARE(X509_check_ca(anchor.get()), 1);
        QCOMPARE(X509_get_pathlen(anchor.get()), 0L);
        QVERIFY(critical(anchor.get(), NID_basic_constraints));
        QCOMPARE(X509_get_key_usage(anchor.get()), quint32(KU_KEY_CERT_SIGN | KU_CRL_SIGN));
        QVERIFY(critical(anchor.get(), NID_key_usage));
        QVERIFY(critical(anchor.get(), NID_name_constraints));
        QVERIFY(X509_get0_subject_key_id(anchor.get()) != nullptr);
        unsigned char* der = nullptr;
        const int length = i2d_X509(anchor.get(), &der);
        const QByteArray digest = QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(der), length),
                                                           QCryptographicHash::Sha256);
        OPENSSL_free(der);
        QCOMPARE(made.fingerprint, QString(digest.toHex(':').toUpper()));
        QVERIFY(QRegularExpression("^([0-9A-F]{2}:){31}[0-9A-F]{2}$").match(made.fingerprint).hasMatch());

        const CertificateAuthority::ServerCertificate server = authority.serverCertificate(Hosts, start());
        const Certificate leaf = certificateAt(server.chainPem, 0);
        QCOMPARE(X509_check_ca(leaf.get()), 0);
        QCOMPARE(X509_get_key_usage(leaf.get()), quint32(KU_DIGITAL_SIGNATURE));
        QVERIFY(critical(leaf.get(), NID_key_usage));
        QCOMPARE(X509_get_extended_key_usage(leaf.get()), quint32(XKU_SSL_SERVER));
        QCOMPARE(ASN1_OCTET_STRING_cmp(X509_get0_authority_key_id(leaf.get()), X509_get0_subject_key_id(anchor.get())),
                 0);
        const Key key = readKey(server.keyPem);
        char group[64] = "";
        QVERIFY(EVP_PKEY_get_group_name(key.get(), group, sizeof group, nullptr) == 1);
        QCOMPARE(QByteArray(group), QByteArray("prime256v1"));
        BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(leaf.get()), nullptr);
        QCOMPARE(BN_num_bits(serial), 128);
        BN_free(serial);

        // Valid for a while already, for phones whose clock is behind, and never longer than iOS takes.
        const QDateTime from = notBefore(leaf.get());
        QVERIFY(from < start() && from >= start().addDays(-2));
        QVERIFY(from.daysTo(server.expires) <= 825);
        QCOMPARE(from.daysTo(server.expires), qint64(CertificateAuthority::ServerDays));
        QCOMPARE(server.expires, notAfter(leaf.get()));
    }

    void keysAreTheOwnersOnly() {
        const mode_t before = ::umask(0);
        const QString folder = freshFolder();
        const CertificateAuthority::ServerCertificate server =
            CertificateAuthority(folder, "pc1").serverCertificate({"127.0.0.1"}, start());
        ::umask(before);
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(folder + "authority.key"), mode_t(0600));
        QCOMPARE(modeOf(server.keyFile), mode_t(0600));
        // Nothing half-written is left behind.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 QStringList({".lock", "authority.key", "authority.pem", "server-chain.pem", "server.key"}));

        // A folder left open to others is closed again, since it holds keys.
        const QString open = freshFolder();
        QVERIFY(QDir().mkpath(open));
        QVERIFY(::chmod(QFile::encodeName(open).constData(), 0755) == 0);
        CertificateAuthority(open, "pc1").authority(start());
        QCOMPARE(modeOf(open), mode_t(0700));
    }

    void sameCertificateUntilSomethingChanges() {
        const CertificateAuthority authority(freshFolder(), "pc1");
        const auto first = authority.serverCertificate(Hosts, start());
        QStringList reordered = Hosts;
        std::reverse(reordered.begin(), reordered.end());
        const auto again = authority.serverCertificate(reordered + QStringList{"PC1.local."}, start().addDays(100));
        QCOMPARE(again.chainPem, first.chainPem);
        QCOMPARE(again.keyPem, first.keyPem);
        QStringList names = first.names;
        std::reverse(names.begin(), names.end());
        QCOMPARE(again.names, names);

        QStringList moved = Hosts;
        moved[0] = "192.168.1.21";
        const auto afterMove = authority.serverCertificate(moved, start().addDays(100));
        QVERIFY(afterMove.chainPem != first.chainPem && afterMove.keyPem != first.keyPem);
        QCOMPARE(verify(afterMove.chainPem, authority.authority().certificatePem, "192.168.1.21", start().addDays(100)),
                 int(X509_V_OK));

        // Near its end it is made anew, for a full term from then.
        const QDateTime nearEnd = afterMove.expires.addDays(-CertificateAuthority::RenewalDays);
        QCOMPARE(authority.serverCertificate(moved, nearEnd.addDays(-1)).chainPem, afterMove.chainPem);
        const auto renewed = authority.serverCertificate(moved, nearEnd);
        QVERIFY(renewed.chainPem != afterMove.chainPem);
        QVERIFY(renewed.expires > nearEnd.addDays(CertificateAuthority::ServerDays - 2));

        // A damaged server key is no one's loss: a new certificate takes its place.
        QFile key(renewed.keyFile);
        QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate) && key.write("garbage") == 7);
        key.close();
        const auto repaired = authority.serverCertificate(moved, nearEnd);
        QVERIFY(repaired.chainPem != renewed.chainPem);
        QVERIFY(readKey(fileBytes(repaired.keyFile)));
    }

    void authorityKeepsItsKey() {
        const QString folder = freshFolder();
        const CertificateAuthority authority(folder, "pc1");
        const CertificateAuthority::Authority made = authority.authority(start());
        QCOMPARE(authority.authority(start().addDays(1000)).certificatePem, made.certificatePem);

        // Near the end of its ten years the authority's certificate is made anew from the same key.
        const QDateTime late = made.expires.addDays(-CertificateAuthority::RenewalDays);
        const CertificateAuthority::Authority later = authority.authority(late);
        QVERIFY(later.fingerprint != made.fingerprint);
        QVERIFY(later.expires > late.addDays(3000));
        QCOMPARE(EVP_PKEY_eq(X509_get0_pubkey(readCertificate(later.certificatePem).get()),
                             X509_get0_pubkey(readCertificate(made.certificatePem).get())),
                 1);
        // A server certificate never outlives its authority.
        const QDateTime lastYear = later.expires.addDays(-100);
        const auto server = authority.serverCertificate({"10.1.1.1"}, lastYear);
        QCOMPARE(server.expires, later.expires);

        // A crash after the key was written leaves no certificate: the next call makes it from the key.
        QVERIFY(QFile::remove(folder + "authority.pem"));
        const CertificateAuthority::Authority remade = authority.authority(lastYear);
        QVERIFY(remade.fingerprint != later.fingerprint);
        QCOMPARE(EVP_PKEY_eq(X509_get0_pubkey(readCertificate(remade.certificatePem).get()),
                             X509_get0_pubkey(readCertificate(made.certificatePem).get())),
                 1);
        // The server's chain carried the authority's old certificate: it is issued anew.
        const auto reissued = authority.serverCertificate({"10.1.1.1"}, lastYear);
        QVERIFY(reissued.chainPem != server.chainPem);
        QCOMPARE(verify(reissued.chainPem, remade.certificatePem, "10.1.1.1", lastYear), int(X509_V_OK));
    }

    void damagedOrImpossibleFilesAreExplained() {
        const QString folder = freshFolder();
        const CertificateAuthority authority(folder, "pc1");
        authority.authority(start());
        QFile key(folder + "authority.key");
        QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate) && key.write("-----BEGIN PRIVATE KEY-----\nxx\n"));
        key.close();
        QCOMPARE(errorOf([&] { authority.serverCertificate({"127.0.0.1"}, start()); }),
                 QString("The key of this PC's certificate authority, %1authority.key, is damaged. Delete it and "
                         "%1authority.pem to make a new certificate authority; each phone must then install its "
                         "certificate again.")
                     .arg(folder));
        QVERIFY(QFile::remove(folder + "authority.key"));
        QCOMPARE(errorOf([&] { authority.authority(start()); }),
                 QString("The key of this PC's certificate authority, %1authority.key, is missing, so it can vouch "
                         "for no server. Delete %1authority.pem too to make a new certificate authority; each phone "
                         "must then install its certificate again.")
                     .arg(folder));
        QVERIFY(QFile::remove(folder + "authority.pem"));
        QVERIFY(!authority.authority(start()).fingerprint.isEmpty());

        QCOMPARE(errorOf([&] {
                     authority.serverCertificate({"203.0.113.9", "example.com"}, start());
                 }),
                 QString("This PC's certificate authority may vouch for none of these addresses: 203.0.113.9, "
                         "example.com. It vouches only for loopback and private network addresses, names ending in "
                         "\".local\" and the name of the PC. Serve on such an address, or give a certificate and key "
                         "of your own."));

        // A data folder that is a file.
        const QString blocked = m_root.path() + "/blocked";
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString refusal = errorOf([&] { CertificateAuthority(blocked + "/webunit/", "pc1").authority(); });
        QVERIFY2(refusal.startsWith("The folder " + blocked) && refusal.contains("Check that the data folder"),
                 qPrintable(refusal));
    }

    void oneAuthorityWhenManyStartAtOnce() {
        const QString folder = freshFolder();
        constexpr int Makers = 8;
        QStringList fingerprints(Makers);
        std::latch ready(Makers);
        std::vector<std::thread> makers;
        for (int i = 0; i < Makers; ++i) {
            makers.emplace_back([&, i] {
                const CertificateAuthority authority(folder, "pc1");
                ready.arrive_and_wait();
                fingerprints[i] = authority.authority(start()).fingerprint;
            });
        }
        for (std::thread& maker : makers)
            maker.join();
        fingerprints.removeDuplicates();
        QCOMPARE(fingerprints.size(), 1);
        QCOMPARE(fingerprints.first(), CertificateAuthority(folder, "pc1").authority(start()).fingerprint);
    }

    void commandWritesTheCertificatePhonesInstall() {
        const QString home = m_root.path() + "/home";
        const QString settings = m_root.path() + "/Kestrivo.ini";
        const QStringList withHome{"--home", home, "--settings", settings};

        // Programs started at once, before any authority exists, hand out the same one.
        std::vector<std::unique_ptr<QProcess>> programs;
        for (int i = 0; i < 4; ++i) {
            programs.push_back(std::make_unique<QProcess>());
            programs.back()->start(program(), withHome + QStringList{"unit", "certificate"});
        }
        QSet<QByteArray> printed;
        for (const auto& process : programs) {
            QVERIFY(process->waitForFinished(60000));
            QCOMPARE(process->exitCode(), 0);
            printed << process->readAllStandardOutput();
        }
        QCOMPARE(printed.size(), 1);

        const QString out = m_root.path() + "/kestrivo-ca.pem";
        QProcess command;
        command.start(program(), withHome + QStringList{"unit", "certificate", "--out", out});
        QVERIFY(command.waitForFinished(60000));
        QCOMPARE(command.exitCode(), 0);
        const Certificate written = readCertificate(fileBytes(out));
        QVERIFY(written);
        QCOMPARE(fileBytes(out), *printed.begin());
        const CertificateAuthority::Authority authority =
            CertificateAuthority(home + "/data/webunit/", QSysInfo::machineHostName()).authority();
        QCOMPARE(fingerprint(written.get()), authority.fingerprint);
        QCOMPARE(QString::fromUtf8(command.readAllStandardOutput()),
                 QString("Wrote the certificate of \"Kestrivo on %1\" to %2.\nSHA-256 fingerprint: %3\n"
                         "Install it once on each phone, and check that the phone shows the same fingerprint.\n")
                     .arg(QSysInfo::machineHostName(), out, authority.fingerprint));

        command.start(program(), withHome + QStringList{"unit", "certificate", "--out"});
        QVERIFY(command.waitForFinished(60000));
        QCOMPARE(command.exitCode(), 2);
        QCOMPARE(command.readAllStandardError(), QByteArray("kestrivo-cli: usage: unit certificate [--out FILE]\n"));
        command.start(program(), withHome + QStringList{"unit", "certificate", "--out", home + "/none/ca.pem"});
        QVERIFY(command.waitForFinished(60000));
        QCOMPARE(command.exitCode(), 1);
        QVERIFY(
            command.readAllStandardError().startsWith("kestrivo-cli: The file " + (home + "/none/ca.pem").toUtf8()));
    }
};

QTEST_GUILESS_MAIN(tst_CertificateAuthority)
#include "tst_certificateauthority.moc"
