// krd-report as a planner schedules it: the report written for valid filters,
// the screen's messages and exit code 1 for refused ones (first fault in the
// screen's order), exit code 2 for a malformed command line, and no plan left
// on the server after any run.

#include "contract/ProConsPlanArguments.h"
#include "contract/RemoteMethods.h"
#include "db/DemoLoader.h"
#include "platform/rpc/RpcClient.h"
#include "request/SavedFilters.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestPaths.h"
#include "tests/common/TestServer.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What one run of the program left behind. An exitCode of -1 stands for a run that crashed or did
// not finish, so it cannot be taken for the codes 0, 1 and 2 the tests expect.
struct Outcome
{
    int exitCode = -1;
    QString stderrText;
};

} // namespace

class tst_KrdReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void writesTheReport_data();
    void writesTheReport();
    void warnsOfMenusEndingBeforeThePeriodAndGoesOn();
    void refusesAsTheScreen_data();
    void refusesAsTheScreen();
    void rejectsMalformedCommandLines_data();
    void rejectsMalformedCommandLines();
    void serverDownIsAnError();
    void helpIsInPortuguese();
    void onePlanAndFilePerBranch();
    void scopeCountsWhatThePlanWrites_data();
    void scopeCountsWhatThePlanWrites();
    void runsASavedSet_data();
    void runsASavedSet();

private:
    Outcome run(
        const QStringList &arguments, const QString &password = QStringLiteral("supervisor"));
    QStringList baseArguments(const QString &outFile) const;
    qint64 planRows() const;

    QTemporaryDir m_dir;
    QString m_url;
    // Declared after m_dir and therefore destroyed before it: the server object goes while the
    // folder with its database still exists.
    std::unique_ptr<TestServer> m_server;
    QString m_day; // the processing date of branch 0001, as typed
};

void tst_KrdReport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The server writes its plans into this copy, and the program gets the same URL through --db.
    m_url = TestDatabase::copySharedDemo(m_dir.filePath(QStringLiteral("krd.db")));
    m_server = std::make_unique<TestServer>(m_url);
    QVERIFY2(m_server->start(), qPrintable(m_server->failure()));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    db.setDatabaseName(m_dir.filePath(QStringLiteral("krd.db")));
    QVERIFY(db.open());
    QSqlQuery query(db);
    QVERIFY(query.exec(QStringLiteral("SELECT DTPROCESSO FROM FILIAL WHERE CDFILIAL = '0001'")));
    QVERIFY(query.next());
    // The first ten characters are the date part, so a stored 2026-03-02 with a time behind it
    // becomes 02/03/2026. A value that is no ISO date gives an empty text, which the next check
    // catches.
    m_day = QDate::fromString(query.value(0).toString().left(10), Qt::ISODate)
                .toString(QStringLiteral("dd/MM/yyyy"));
    QVERIFY(!m_day.isEmpty());
}

void tst_KrdReport::cleanupTestCase()
{
    QSqlDatabase::database(QStringLiteral("check")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

// Adds up the rows of four plan tables, so a single leftover in one of them makes the sum differ
// from 0. A failed query gives -1, which no caller can mistake for an empty database.
qint64 tst_KrdReport::planRows() const
{
    QSqlQuery query(QSqlDatabase::database(QStringLiteral("check")));
    if (!query.exec(QStringLiteral("SELECT (SELECT COUNT(*) FROM CONSPLAN) + "
                                   "(SELECT COUNT(*) FROM CONSPLANSERV) + "
                                   "(SELECT COUNT(*) FROM CONSPLANCAB) + "
                                   "(SELECT COUNT(*) FROM LISTAPROD)"))
        || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// A complete, valid command line for a period of one day. Callers append options to it to change
// one filter at a time. It needs the date and the server address from initTestCase(), which Qt
// Test runs before the data functions too.
QStringList tst_KrdReport::baseArguments(const QString &outFile) const
{
    return { QStringLiteral("--db"), m_url, QStringLiteral("--server"), m_server->address(),
        QStringLiteral("--operator"), QString::fromLatin1(DemoLoader::operatorAll),
        QStringLiteral("--branch"), QStringLiteral("0001"), QStringLiteral("--report"),
        QStringLiteral("Consumo planejado por produto"), QStringLiteral("--from"), m_day,
        QStringLiteral("--to"), m_day, QStringLiteral("--out"), outFile };
}

Outcome tst_KrdReport::run(const QStringList &arguments, const QString &password)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KRD_PASSWORD"), password);
    // As a scheduler runs it: no display, no platform chosen for it.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(TestPaths::binDir() + QStringLiteral("/krd-report"), arguments);
    Outcome outcome;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        outcome.stderrText = QStringLiteral("(did not finish)");
        return outcome;
    }
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.stderrText = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

void tst_KrdReport::writesTheReport_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("expected"); // a text the file holds

    QTest::newRow("text, every filter at its default") << QStringLiteral(
        "txt") << QStringList() << QStringLiteral("Consumo planejado por produto");
    QTest::newRow("text in pages, with their footers")
        << QStringLiteral("txt") << QStringList { QStringLiteral("--text-pages") }
        << QStringLiteral("Página 1 de ");
    QTest::newRow("CSV of two branches, by name")
        << QStringLiteral("csv")
        << QStringList { QStringLiteral("--branches"), QStringLiteral("0001,0002"),
               QStringLiteral("--order"), QStringLiteral("name") }
        << QStringLiteral("Produto");
    // The last --report names the report, as QCommandLineParser takes the last value.
    QTest::newRow("CSV by branch and service, one column per field")
        << QStringLiteral("csv")
        << QStringList { QStringLiteral("--report"),
               QStringLiteral("Consumo por filial e serviço") }
        << QStringLiteral("\"Código da filial\";\"Filial\";\"Código do serviço\";\"Serviço\"");
    QTest::newRow("PDF of the menus only")
        << QStringLiteral("pdf") << QStringList { QStringLiteral("--kinds"), QStringLiteral("C") }
        << QStringLiteral("%PDF");
    QTest::newRow("a subgroup of products as the screen shows it, a service at two branches")
        << QStringLiteral("csv")
        << QStringList { QStringLiteral("--products"), QStringLiteral("01.01,01.02.003"),
               QStringLiteral("--branches"), QStringLiteral("0001,0002"),
               QStringLiteral("--services"), QStringLiteral("ALM") }
        << QStringLiteral("Produto");
    QTest::newRow("the week of the processing date instead of the dates")
        << QStringLiteral("csv")
        << QStringList { QStringLiteral("--period"), QStringLiteral("semana") }
        << QStringLiteral("Produto");
    QTest::newRow("the next seven days of the processing date")
        << QStringLiteral("csv")
        << QStringList { QStringLiteral("--period"), QStringLiteral("proximos-7-dias") }
        << QStringLiteral("Produto");
}

void tst_KrdReport::writesTheReport()
{
    QFETCH(QString, suffix);
    QFETCH(QStringList, extra);
    QFETCH(QString, expected);
    const QString out = m_dir.filePath(QStringLiteral("out.") + suffix);
    QFile::remove(out);
    QStringList arguments = baseArguments(out);
    if (extra.contains(QStringLiteral("--period"))) {
        for (const QString &dateOption : { QStringLiteral("--from"), QStringLiteral("--to") })
            arguments.remove(arguments.indexOf(dateOption), 2);
    }
    const Outcome outcome = run(arguments + extra);
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.stderrText));
    QCOMPARE(outcome.stderrText, QString()); // nothing for a scheduler to mail
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(QString::fromUtf8(file.readAll()).contains(expected), qPrintable(out));
    QCOMPARE(planRows(), 0); // the plan was removed after the report
    QSqlQuery sessions(QSqlDatabase::database(QStringLiteral("check")));
    QVERIFY(sessions.exec(QStringLiteral("SELECT COUNT(*) FROM SESSAOSERV")) && sessions.next());
    QCOMPARE(sessions.value(0).toInt(), 0); // it logged out at its end
}

void tst_KrdReport::warnsOfMenusEndingBeforeThePeriodAndGoesOn()
{
    const QString out = m_dir.filePath(QStringLiteral("late.csv"));
    QFile::remove(out);
    QStringList arguments = baseArguments(out);
    const QString end = QDate::fromString(m_day, QStringLiteral("dd/MM/yyyy"))
                            .addYears(1)
                            .toString(QStringLiteral("dd/MM/yyyy"));
    arguments[arguments.indexOf(QStringLiteral("--to")) + 1] = end;
    const Outcome outcome = run(arguments + QStringList { QStringLiteral("--all-products") });
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.stderrText));
    QVERIFY2(outcome.stderrText.startsWith(QStringLiteral("krd-report: aviso: ")),
        qPrintable(outcome.stderrText));
    QVERIFY2(outcome.stderrText.contains(QStringLiteral("antes do fim do período (%1)").arg(end)),
        qPrintable(outcome.stderrText));
    QVERIFY(QFile::exists(out));
}

void tst_KrdReport::refusesAsTheScreen_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");

    const QString good = QStringLiteral("supervisor");
    QTest::newRow("wrong password") << QStringList() << QStringLiteral("errada")
                                    << QStringLiteral("Operador ou senha inválidos.");
    QTest::newRow("final date before the initial")
        << QStringList { QStringLiteral("--to"), QStringLiteral("01/01/2001") } << good
        << QStringLiteral("--from, --to: Data inicial deve ser menor ou igual a data final.");
    QTest::newRow("a date that is none names its option")
        << QStringList { QStringLiteral("--to"), QStringLiteral("31/02/2026") } << good
        << QStringLiteral("krd-report: --to: Data inválida.");
    QTest::newRow("dates checked before the kinds") << QStringList {
        QStringLiteral("--to"), QStringLiteral("01/01/2001"), QStringLiteral("--kinds"), QString()
    } << good << QStringLiteral("Data inicial deve ser menor ou igual a data final.");
    QTest::newRow("no kind of consumption") << QStringList { QStringLiteral("--kinds"),
        QString() } << good << QStringLiteral("--kinds: Tipo de Consumo deve ser informado.");
    QTest::newRow("first dish without the last")
        << QStringList { QStringLiteral("--dish-from"), QStringLiteral("0010001") } << good
        << QStringLiteral("--dish-to: Prato final deve ser informado.");
    QTest::newRow("unknown group")
        << QStringList { QStringLiteral("--group"), QStringLiteral("999") } << good
        << QStringLiteral("--group: Grupo de filiais não cadastrado.");
    QTest::newRow("unknown branch in the list")
        << QStringList { QStringLiteral("--branches"), QStringLiteral("0001,9999") } << good
        << QStringLiteral("--branches: Filial não cadastrada. (9999)");
    QTest::newRow("unknown product in the list")
        << QStringList { QStringLiteral("--products"), QStringLiteral("XYZ") } << good
        << QStringLiteral("--products: Produto não cadastrado. (XYZ)");
    QTest::newRow("a product code that is no level of the picture")
        << QStringList { QStringLiteral("--products"), QStringLiteral("01.0") } << good
        << QStringLiteral("--products: Produto não cadastrado. (01.0)");
    QTest::newRow("a service no chosen branch offers")
        << QStringList { QStringLiteral("--services"), QStringLiteral("ZZZ") } << good
        << QStringLiteral("--services: Serviço não cadastrado nas filiais escolhidas. (ZZZ)");
    QTest::newRow("unknown report")
        << QStringList { QStringLiteral("--report"), QStringLiteral("Não existe") } << good
        << QStringLiteral("Relatório \"Não existe\" não encontrado.");
}

void tst_KrdReport::refusesAsTheScreen()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, password);
    QFETCH(QString, message);
    const QString out = m_dir.filePath(QStringLiteral("refused.txt"));
    QFile::remove(out);
    // A later option of the same name wins, so `extra` overrides the defaults.
    const Outcome outcome = run(baseArguments(out) + extra, password);
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.stderrText.contains(message), qPrintable(outcome.stderrText));
    QCOMPARE(outcome.stderrText.count(u'\n'), 1); // one line per error
    QVERIFY(!QFile::exists(out));
    QCOMPARE(planRows(), 0);
}

void tst_KrdReport::rejectsMalformedCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no output file")
        << QStringList { QStringLiteral("--db"), m_url } << QStringLiteral("Falta a opção");
    QTest::newRow("unknown option") << QStringList { QStringLiteral("--colour") }
                                    << QStringLiteral("Opção desconhecida: --colour.");
    QTest::newRow("unknown period") << (baseArguments(QStringLiteral("x.txt"))
        << QStringLiteral("--period") << QStringLiteral("ontem"))
                                    << QStringLiteral("--period: use hoje, amanha");
    QTest::newRow("a period and dates") << (baseArguments(QStringLiteral("x.txt"))
        << QStringLiteral("--period") << QStringLiteral("hoje"))
                                        << QStringLiteral("--period: não use junto");
    QTest::newRow("unknown order") << (baseArguments(QStringLiteral("x.txt"))
        << QStringLiteral("--order") << QStringLiteral("size"))
                                   << QStringLiteral("--order");
    QTest::newRow("unknown kind letter") << (baseArguments(QStringLiteral("x.txt"))
        << QStringLiteral("--kinds") << QStringLiteral("CX"))
                                         << QStringLiteral("--kinds");
    QTest::newRow("unknown file type")
        << baseArguments(QStringLiteral("x.doc")) << QStringLiteral(".pdf");
}

void tst_KrdReport::rejectsMalformedCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Outcome outcome = run(arguments);
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY2(outcome.stderrText.contains(message), qPrintable(outcome.stderrText));
    QCOMPARE(outcome.stderrText.count(u'\n'), 1);
}

void tst_KrdReport::serverDownIsAnError()
{
    QStringList arguments = baseArguments(m_dir.filePath(QStringLiteral("down.txt")));
    // This second --server overrides the one from baseArguments(). Normally nothing listens on
    // port 1, so the connection is refused while the real test server keeps running.
    arguments << QStringLiteral("--server") << QStringLiteral("127.0.0.1:1");
    const Outcome outcome = run(arguments);
    // The command line is well formed, so a server that cannot be reached counts as a failed run
    // (1) and not as a usage error (2). The wording of the message is left open; it only has to
    // exist.
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY(!outcome.stderrText.trimmed().isEmpty());
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("down.txt"))));
}

void tst_KrdReport::helpIsInPortuguese()
{
    QProcess process;
    process.start(
        TestPaths::binDir() + QStringLiteral("/krd-report"), { QStringLiteral("--help") });
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QString help = QString::fromUtf8(process.readAllStandardOutput());
    for (const QString &text : { QStringLiteral("Uso:"), QStringLiteral("Opções:"),
             QStringLiteral("Mostra esta ajuda."), QStringLiteral("--period <NOME>") })
        QVERIFY2(help.contains(text), qPrintable(help));
    QVERIFY2(!help.contains(QStringLiteral("Displays")), qPrintable(help));
}

// Each file holds the rows of its own branch only, from a plan of its own.
void tst_KrdReport::onePlanAndFilePerBranch()
{
    QStringList arguments = baseArguments(m_dir.filePath(QStringLiteral("filial-{filial}.csv")));
    arguments << QStringLiteral("--report")
              << QStringLiteral("Consumo planejado por filial e prato")
              << QStringLiteral("--branches") << QStringLiteral("0001,0002")
              << QStringLiteral("--per-branch");
    const Outcome outcome = run(arguments);
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.stderrText));
    QCOMPARE(outcome.stderrText, QString());
    for (const QString &branch : { QStringLiteral("0001"), QStringLiteral("0002") }) {
        QFile file(m_dir.filePath(QStringLiteral("filial-%1.csv").arg(branch)));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QStringList lines
            = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 2);
        for (const QString &line : lines.mid(1))
            QVERIFY2(line.startsWith(u'"' + branch + u'"'), qPrintable(line));
    }
    QCOMPARE(planRows(), 0);
}

void tst_KrdReport::scopeCountsWhatThePlanWrites_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<QString>("branches"); // of the plan request
    QTest::addColumn<QString>("products");
    QTest::addColumn<QString>("counts"); // "branches": N, "services": N, "products": N

    QTest::newRow("one branch, every kind")
        << QStringList { QStringLiteral("--branches"), QStringLiteral("0001") }
        << QStringLiteral("CFP") << QStringLiteral("_0001_") << QStringLiteral("T")
        << QStringLiteral("\"branches\": 1, \"services\": 3, \"products\": 1946");
    QTest::newRow("every branch, menus only, a group of products")
        << QStringList { QStringLiteral("--kinds"), QStringLiteral("C"),
               QStringLiteral("--products"), QStringLiteral("01") }
        << QStringLiteral("CXX") << QStringLiteral("T") << QString()
        << QStringLiteral("\"branches\": 5, \"services\": 15, \"products\": 266");
}

// The estimate is the plan's own row count: a real plan of the same request
// (made through the contract, then removed) has as many rows.
void tst_KrdReport::scopeCountsWhatThePlanWrites()
{
    QFETCH(QStringList, extra);
    QFETCH(QString, kinds);
    QFETCH(QString, branches);
    QFETCH(QString, products);
    QFETCH(QString, counts);
    QStringList arguments = baseArguments(QString());
    arguments.remove(arguments.indexOf(QStringLiteral("--out")), 2);
    arguments.remove(arguments.indexOf(QStringLiteral("--report")), 2);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KRD_PASSWORD"), QStringLiteral("supervisor"));
    process.setProcessEnvironment(environment);
    process.start(TestPaths::binDir() + QStringLiteral("/krd-report"),
        arguments + extra + QStringList { QStringLiteral("--scope") });
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
    const QString scope = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    QVERIFY2(scope.contains(counts), qPrintable(scope));
    QCOMPARE(planRows(), 0);

    rpc::Client client(m_server->host(), m_server->port());
    client.login(QString::fromLatin1(DemoLoader::operatorAll), QStringLiteral("supervisor"));
    const QDate day = QDate::fromString(m_day, QStringLiteral("dd/MM/yyyy"));
    ProConsPlanArguments plan;
    plan.setPeriod(day, day);
    plan.kindCode = kinds;
    plan.operatorCode = QString::fromLatin1(DemoLoader::operatorAll);
    plan.allBranches = branches == QLatin1String("T");
    plan.branches = branches;
    plan.allServices = true;
    if (products.isEmpty()) {
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("check")));
        QVERIFY(query.exec(QStringLiteral(
            "SELECT CDPRODUTO FROM PRODUTO WHERE CDARVPROD LIKE '01%' AND CDNVPRODUTO = 3")));
        products = QStringLiteral("_");
        while (query.next())
            products += query.value(0).toString() + u'_';
    }
    plan.products = products;
    QList<rpc::Argument> args;
    for (const rpc::Value &value : plan.values(false))
        args.append({ value, value.type() == rpc::Value::Type::BStr });
    const QList<rpc::Value> answer
        = client.call(PesqConsProdContract::proConsPlan().qualifiedName(), args).toArray();
    const QString planText = answer.value(0).toString();
    QVERIFY2(planText.startsWith(u'_'), qPrintable(planText));
    QSqlQuery rows(QSqlDatabase::database(QStringLiteral("check")));
    QVERIFY(rows.exec(QStringLiteral("SELECT COUNT(*) FROM CONSPLAN WHERE NRCONSPLAN = %1")
                          .arg(planText.mid(1))));
    QVERIFY(rows.next());
    QVERIFY2(
        scope.contains(QStringLiteral("\"estimatedRows\": %1}").arg(rows.value(0).toLongLong())),
        qPrintable(scope));
    rows.finish(); // the check connection must not keep its snapshot
    QList<rpc::Argument> plans { { rpc::Value(planText), true } };
    client.call(PesqConsProdContract::delConsPlan().qualifiedName(), plans);
    QList<rpc::Argument> lists { { answer.value(1), true } };
    client.call(PesqConsProdContract::delLista().qualifiedName(), lists);
    QCOMPARE(planRows(), 0);
}

void tst_KrdReport::runsASavedSet_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("counts"); // in the scope printed
    QTest::addColumn<QString>("message"); // on stderr

    const QString left
        = QStringLiteral("Os filtros \"Semana 1\" foram aplicados sem o que você não vê mais: "
                         "filiais 9999.");
    QTest::newRow("the set, a branch gone")
        << QStringList { QStringLiteral("--filters"), QStringLiteral("Semana 1") } << 0
        << QStringLiteral("\"branches\": 1, \"services\": 3, \"products\": 266, \"dishes\"")
        << left;
    QTest::newRow("the options given in place of the set's")
        << QStringList { QStringLiteral("--filters"), QStringLiteral("Semana 1"),
               QStringLiteral("--branches"), QStringLiteral("0001,0002"),
               QStringLiteral("--all-products") }
        << 0 << QStringLiteral("\"branches\": 2, \"services\": 6, \"products\": 1946") << left;
    QTest::newRow("another operator's set")
        << QStringList { QStringLiteral("--filters"), QStringLiteral("Só do outro") } << 1
        << QString()
        << QStringLiteral("--filters: Não há filtros salvos com o nome \"Só do outro\".");
}

// A set the operator saved on the screen, run by name: its period relative
// to the session branch's processing date, its lists without what the
// operator no longer sees.
void tst_KrdReport::runsASavedSet()
{
    QFETCH(QStringList, extra);
    QFETCH(int, exitCode);
    QFETCH(QString, counts);
    QFETCH(QString, message);
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("check"));
    FilterSet set;
    set.name = QStringLiteral("Semana 1");
    set.period = QStringLiteral("semana");
    set.request.branches = { false, QStringLiteral("_0001_9999_") };
    set.request.menu = true;
    set.request.perCapita = false;
    set.request.fixed = false;
    QSqlQuery products(db);
    QVERIFY(products.exec(QStringLiteral(
        "SELECT CDPRODUTO FROM PRODUTO WHERE CDARVPROD LIKE '01%' AND CDNVPRODUTO = 3")));
    set.request.products = { false, QStringLiteral("_") };
    while (products.next())
        set.request.products.selection += products.value(0).toString() + u'_';
    products.finish();
    SavedFilters own(db, QString::fromLatin1(DemoLoader::operatorAll));
    own.save(set);
    set.name = QStringLiteral("Usado na tela");
    own.save(set);
    set.name = QStringLiteral("Só do outro");
    SavedFilters(db, QStringLiteral("OUTRO")).save(set);

    QStringList arguments = baseArguments(QString());
    for (const char *option : { "--out", "--report", "--from", "--to" })
        arguments.remove(arguments.indexOf(QLatin1String(option)), 2);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KRD_PASSWORD"), QStringLiteral("supervisor"));
    process.setProcessEnvironment(environment);
    process.start(TestPaths::binDir() + QStringLiteral("/krd-report"),
        arguments + extra + QStringList { QStringLiteral("--scope") });
    QVERIFY(process.waitForFinished(120000));
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(errors.contains(message), qPrintable(errors));
    QCOMPARE(process.exitCode(), exitCode);
    const QString scope = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    QVERIFY2(scope.contains(counts), qPrintable(scope));
    if (exitCode == 0)
        QVERIFY2(scope.contains(QStringLiteral("\"days\": 7")), qPrintable(scope));
    // A scheduled run leaves the order of use as the screen made it.
    QCOMPARE(own.list().constFirst().name, QStringLiteral("Usado na tela"));
    QCOMPARE(planRows(), 0);
}

// The test itself needs no window system, since the program under test runs in its own process.
QTEST_GUILESS_MAIN(tst_KrdReport)
#include "tst_KrdReport.moc"
