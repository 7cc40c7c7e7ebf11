/*
 * Starts a real server on a fresh SQLite database, runs an external client program against it and
 * checks the JSON report that the program prints. The database and server are made once and shared
 * by both data rows, each of which names an interpreter and a script. The Node.js row first
 * installs its npm packages into the build tree. A missing interpreter, library or package skips
 * the row, while a crash, a nonzero exit or unreadable output fails it. Small helpers take the
 * code, message or typed value out of each report entry, so that the checks can go key by key.
 */
#include "platform/rpc/RpcError.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestPaths.h"
#include "tests/common/TestServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <memory>

using rpc::RpcError;

namespace {

// A client program's exit code when its library is not installed.
constexpr int libraryMissing = 77;

// The scripts and the npm lock are read from the source tree; nothing is written there.
QString clientsSourceDir()
{
    return TestPaths::sourceDir() + QStringLiteral("/tests/server/clients");
}

// The build's own folder for the npm packages, next to bin/.
QString npmDir()
{
    return QDir::cleanPath(TestPaths::binDir() + QStringLiteral("/../jsonrpc-clients"));
}

// An unreadable file gives an empty array, which never equals the 32-byte hash of a readable one.
// A lock not yet copied therefore counts as different.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Installs the locked npm packages into npmDir() unless the same lock is
// installed there already. Returns an empty text, or why it could not.
QString installNpmClients()
{
    const QString lock = QStringLiteral("package-lock.json");
    const QDir target(npmDir());
    // Equal locks alone do not prove an installation, because the lock is copied before npm runs.
    // The package file of jayson must be there too.
    if (fileHash(target.filePath(lock)) == fileHash(QDir(clientsSourceDir()).filePath(lock))
        && QFile::exists(target.filePath(QStringLiteral("node_modules/jayson/package.json"))))
        return QString();
    QDir().mkpath(target.path());
    for (const QString &name : { QStringLiteral("package.json"), lock }) {
        // QFile::copy does not overwrite, so a copy left by an earlier lock has to go first.
        QFile::remove(target.filePath(name));
        if (!QFile::copy(QDir(clientsSourceDir()).filePath(name), target.filePath(name)))
            return QStringLiteral("cannot copy %1 into %2").arg(name, target.path());
    }
    QProcess npm;
    npm.setWorkingDirectory(target.path());
    // Merged, so that the failure text below can quote what npm wrote to either stream.
    npm.setProcessChannelMode(QProcess::MergedChannels);
    npm.start(QStringLiteral("npm"),
        { QStringLiteral("ci"), QStringLiteral("--no-audit"), QStringLiteral("--no-fund") });
    if (!npm.waitForStarted(10000))
        return QStringLiteral("npm is not installed");
    // Waits up to four minutes. On failure the copied lock is removed, so its hash no longer
    // matches and the next call cannot return early on a half-filled node_modules.
    if (!npm.waitForFinished(240000) || npm.exitCode() != 0) {
        QFile::remove(target.filePath(lock)); // try again next time
        return QStringLiteral("npm ci failed: %1")
            .arg(QString::fromLocal8Bit(npm.readAll().right(400)).trimmed());
    }
    return QString();
}

// A missing entry, or one without a code, reads as 0 instead of failing here; the caller's
// comparison has to catch it.
int errorCode(const QJsonValue &outcome)
{
    return outcome.toObject().value(QLatin1String("code")).toInt();
}

QString errorMessage(const QJsonValue &outcome)
{
    return outcome.toObject().value(QLatin1String("message")).toString();
}

// Gives an undefined value when the entry is missing or holds an error, which differs from every
// object it is compared with.
QJsonValue valueOf(const QJsonValue &outcome)
{
    return outcome.toObject().value(QLatin1String("value"));
}

// Values travel wrapped in an object keyed by their type, so comparing whole objects checks the
// type too: i4(42) does not equal bstr of the text 42.
QJsonValue bstr(const QString &text)
{
    return QJsonObject { { QStringLiteral("bstr"), text } };
}

QJsonValue i4(int number)
{
    return QJsonObject { { QStringLiteral("i4"), number } };
}

// The calls Test.Echo recorded, as [method, first argument's text] pairs.
QList<QPair<QString, QString>> recordedCalls(const QJsonValue &outcome)
{
    QList<QPair<QString, QString>> calls;
    // Unwraps three levels: the list of calls, each call's pair, and that pair's argument list. A
    // call of GetServico with N1 is an array holding the bstr GetServico and an array whose first
    // item is the bstr N1, and becomes the pair (GetServico, N1). Items that are missing read as
    // empty texts.
    const QJsonArray recorded = valueOf(outcome).toObject().value(QLatin1String("array")).toArray();
    for (const QJsonValue &call : recorded) {
        const QJsonArray parts = call.toObject().value(QLatin1String("array")).toArray();
        const QJsonArray args = parts.at(1).toObject().value(QLatin1String("array")).toArray();
        calls.append({ parts.at(0).toObject().value(QLatin1String("bstr")).toString(),
            args.at(0).toObject().value(QLatin1String("bstr")).toString() });
    }
    return calls;
}

} // namespace

// The server as standard JSON-RPC 2.0 clients see it: a real krd-server
// spoken to through two widely used third-party client libraries, each run
// as a small program (tests/server/clients) that logs in, calls with the
// session's bearer token, sends a batch and notifications, and reports every
// answer it got.
class tst_JsonRpcClients : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void clientSeesAStandardServer_data();
    void clientSeesAStandardServer();

private:
    // Declared before the server, so that the server is also destroyed first if cleanup does not
    // run.
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<TestServer> m_server;
};

void tst_JsonRpcClients::initTestCase()
{
    // The order matters: the server is given the database's URL, so the database must exist and be
    // usable first.
    m_database = std::make_unique<TestDatabase>(
        QStringLiteral("sqlite"), TestDatabase::Content::SchemaAndOperator);
    KRD_REQUIRE_DATABASE(*m_database);
    m_server = std::make_unique<TestServer>(
        m_database->url(), QStringList(), TestServer::Modules::WithTestEcho);
    QVERIFY2(m_server->start(), qPrintable(m_server->failure()));
}

// Takes the server down before the database it works on.
void tst_JsonRpcClients::cleanupTestCase()
{
    m_server.reset();
    m_database.reset();
}

void tst_JsonRpcClients::clientSeesAStandardServer_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    // The Python row names a fixed path, while node is looked up on the PATH. The test recognises
    // the Node.js row by the exact text node, so both places must change together.
    QTest::newRow("jsonrpclib-pelix (Python)")
        << QStringLiteral("/usr/bin/python3")
        << QStringList { clientsSourceDir() + QStringLiteral("/jsonrpclib_client.py") };
    QTest::newRow("jayson (Node.js)") << QStringLiteral(
        "node") << QStringList { clientsSourceDir() + QStringLiteral("/jayson_client.js") };
}

void tst_JsonRpcClients::clientSeesAStandardServer()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (program == QLatin1String("node")) {
        const QString failure = installNpmClients();
        if (!failure.isEmpty())
            QSKIP(qPrintable(QStringLiteral("jayson cannot be installed: ") + failure));
        // The script lies in the source tree and its packages in the build tree, where Node's
        // search upwards from the script need not find them.
        environment.insert(QStringLiteral("NODE_PATH"), npmDir() + QStringLiteral("/node_modules"));
    }
    // The script gets the password through its environment, and the URL and operator code as its
    // last two arguments.
    environment.insert(QStringLiteral("KRD_CLIENT_PASSWORD"), TestDatabase::password());

    QProcess client;
    client.setProcessEnvironment(environment);
    client.start(program,
        arguments << QStringLiteral("http://%1/rpc").arg(m_server->address())
                  << TestDatabase::operatorCode());
    if (!client.waitForStarted(10000))
        QSKIP(qPrintable(program + QStringLiteral(" is not installed")));
    QVERIFY2(client.waitForFinished(120000), "the client did not finish");
    const QByteArray output = client.readAllStandardOutput();
    // Checked before the general exit test, which would count 77 as a failure. The program's
    // standard output is then the reason for the skip.
    if (client.exitCode() == libraryMissing)
        QSKIP(output.trimmed().constData());
    // The exit status is tested as well, since an exit code means nothing after a crash.
    QVERIFY2(client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0,
        qPrintable(QString::fromUtf8(client.readAllStandardError() + output)));

    QJsonParseError parseError;
    // The whole standard output must be one JSON document; a stray line printed by a script makes
    // the parse fail.
    const QJsonObject report = QJsonDocument::fromJson(output, &parseError).object();
    QVERIFY2(parseError.error == QJsonParseError::NoError, output.constData());

    // Logging in, and what a caller without a session learns.
    QVERIFY(report.value(QLatin1String("login")).toBool());
    QCOMPARE(errorCode(report.value(QLatin1String("wrongPassword"))), int(RpcError::LoginRefused));
    QCOMPARE(errorMessage(report.value(QLatin1String("wrongPassword"))),
        QStringLiteral("Operador ou senha inválidos."));
    QCOMPARE(errorCode(report.value(QLatin1String("noSession"))), int(RpcError::InvalidSession));
    // Without a token, a method that does not exist is reported as not found, not as an invalid
    // session.
    QCOMPARE(errorCode(report.value(QLatin1String("unknownWithoutToken"))),
        int(RpcError::MethodNotFound));

    // Calls with the bearer token.
    QCOMPARE(valueOf(report.value(QLatin1String("operator"))), bstr(TestDatabase::operatorCode()));
    // The accented letter also checks that text survives the trip through both sides' encoding.
    QCOMPARE(valueOf(report.value(QLatin1String("echo"))),
        QJsonValue(QJsonObject { { QStringLiteral("array"),
            QJsonArray { i4(42), bstr(QStringLiteral("Pão de queijo")) } } }));
    QCOMPARE(errorCode(report.value(QLatin1String("unknown"))), int(RpcError::MethodNotFound));
    QCOMPARE(errorCode(report.value(QLatin1String("named"))), int(RpcError::InvalidParams));
    // A fault inside a method: the generic text with its id, never the fault's own.
    QCOMPARE(errorCode(report.value(QLatin1String("failure"))), int(RpcError::InternalError));
    QVERIFY2(errorMessage(report.value(QLatin1String("failure")))
                 .startsWith(QStringLiteral("Falha no servidor de aplicação")),
        qPrintable(errorMessage(report.value(QLatin1String("failure")))));
    QVERIFY(!errorMessage(report.value(QLatin1String("failure"))).contains(QLatin1String("fire")));

    // A notification gets no answer and is carried out all the same.
    QVERIFY(report.value(QLatin1String("notification")).isNull());
    using Calls = QList<QPair<QString, QString>>;
    QCOMPARE(recordedCalls(report.value(QLatin1String("notified"))),
        (Calls { { QStringLiteral("GetServico"), QStringLiteral("N1") } }));

    // A batch: one answer per call, none for its notification.
    const QJsonArray batch = report.value(QLatin1String("batch")).toArray();
    // The answers are read by position. The error in the middle must not keep the third call from
    // being answered.
    QCOMPARE(batch.size(), 3);
    QCOMPARE(valueOf(batch.at(0)),
        QJsonValue(QJsonObject { { QStringLiteral("array"), QJsonArray { i4(7) } } }));
    QCOMPARE(errorCode(batch.at(1)), int(RpcError::MethodNotFound));
    QCOMPARE(valueOf(batch.at(2)), bstr(TestDatabase::operatorCode()));
    // The whole list is compared, so N1 from the earlier notification must no longer be in the
    // record.
    QCOMPARE(recordedCalls(report.value(QLatin1String("batchNotified"))),
        (Calls { { QStringLiteral("GetServico"), QStringLiteral("N2") } }));
}

// No GUI is needed, so the test runs without a display. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_JsonRpcClients)
#include "tst_JsonRpcClients.moc"
