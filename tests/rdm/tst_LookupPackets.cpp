#include "db/DemoLoader.h"
#include "platform/rpc/RpcError.h"
#include "platform/rpc/ServerResult.h"
#include "tests/common/EngineRows.h"
#include "tests/rdm/EngineFixtures.h"
#include "tests/rdm/PesqConsProdClient.h"
#include "tests/rdm/QueryRows.h"

#include <QTest>

using rpc::ServerResult;
using rpc::Value;

namespace {

// Operators with different reach over the demo branches. In the expected data the first sees all
// six, the regional one 0001, 0002 and 0005, the third 0001 alone, and the last none.
const QString superv = QString::fromLatin1(DemoLoader::operatorAll);
const QString regional = QString::fromLatin1(DemoLoader::operatorRegional);
const QString oneBranch = QString::fromLatin1(DemoLoader::operatorOneBranch);
const QString noBranch = QString::fromLatin1(DemoLoader::operatorNoBranch);

// Name, type and size of the columns in packet order, such as "CDGRUPFILI string 10". Comparing
// this text pins the layout even when a packet has no rows.
QString columnsText(const DataPacket &packet)
{
    QStringList columns;
    for (const DataPacket::Column &column : packet.columns)
        columns << QStringLiteral("%1 %2 %3")
                       .arg(column.name, DataPacket::typeName(column.type))
                       .arg(column.size);
    return columns.join(QStringLiteral(", "));
}

// One line per row with the cells joined by bars, as in "N|0002|Refinaria Paulínia|N", to match
// what queryRows() returns. A null cell and an empty one look the same here.
QStringList rowsText(const DataPacket &packet)
{
    QStringList rows;
    for (const QVariantList &row : packet.rows) {
        QStringList cells;
        for (const QVariant &cell : row)
            cells << cell.toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The packet of a server result that reports no error.
DataPacket packetOf(const Value &result)
{
    // The error is checked before the payload is touched, and ends the program with the server's
    // own text.
    if (!ServerResult::errorText(result).isEmpty())
        qFatal("the server reported: %s", qPrintable(ServerResult::errorText(result)));
    return ServerResult::payload(result).toPacket();
}

// The services rows the screen expects for these branches, read directly.
QStringList servicesOf(QSqlDatabase db, const QStringList &branches)
{
    QStringList rows;
    for (const QString &branch : branches) {
        rows += queryRows(db,
            QStringLiteral(
                "SELECT 'N', S.CDFILIAL || S.CDSERVFILI, S.CDFILIAL, F.NMFILIAL, S.CDSERVFILI,"
                " S.NMSERVICO FROM SERVICO S JOIN FILIAL F ON F.CDFILIAL = S.CDFILIAL"
                " WHERE S.CDFILIAL = ? ORDER BY S.CDSERVFILI"),
            { branch });
    }
    return rows;
}

// A selection of made-up keys followed by one real key: two keys and "0003" give _X0'"_X1'"_0003_.
// The quotes in the made-up keys would break any statement into which they were pasted as text.
QString manyKeys(int count, const QString &extra)
{
    QString selection = QStringLiteral("_");
    for (int i = 0; i < count; ++i)
        selection += QStringLiteral("X%1'\"_").arg(i);
    return selection + extra + QLatin1Char('_');
}

} // namespace

// GetGrupFili, GetFiliGrup and GetServico of a real server, on SQLite and on
// the PostgreSQL server of the run, against the demo data read directly.
class tst_LookupPackets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();

    void groupsAreAllGroups();
    void groupBranches_data();
    void groupBranches();
    void groupBranchesOfOneBranch();
    void services_data();
    void services();
    void operatorMustBeTheSessionOne_data();
    void operatorMustBeTheSessionOne();
    void unstorableTextsAreRefusedBeforeAnySql_data();
    void unstorableTextsAreRefusedBeforeAnySql();

private:
    EngineFixtures m_fixtures;
    // Set by init() for the engine of the current global row; null before that.
    PlanFixture *m_fixture = nullptr;
};

void tst_LookupPackets::initTestCase_data()
{
    addEngineRows();
}

void tst_LookupPackets::init()
{
    KRD_ENGINE_FIXTURE(m_fixtures, m_fixture);
}

// The operator with a single branch still gets the complete list, so groups are not filtered by
// what the operator may see.
void tst_LookupPackets::groupsAreAllGroups()
{
    auto client = m_fixture->client(oneBranch);
    const DataPacket packet = packetOf(PesqConsProdClient(*client).getGrupFili());
    QCOMPARE(columnsText(packet), QStringLiteral("CDGRUPFILI string 10, NMGRUPFILI string 40"));
    const QStringList expected = queryRows(m_fixture->db(),
        QStringLiteral("SELECT CDGRUPFILI, NMGRUPFILI FROM GRUPFILI ORDER BY CDGRUPFILI"));
    // Fixes the number of demo groups, so two empty lists cannot pass as equal.
    QCOMPARE(expected.size(), 10);
    QCOMPARE(rowsText(packet), expected);
}

// The result is the overlap of the group's branches and the operator's. Regional Sudeste holds
// 0001, 0002 and 0005, of which the one-branch operator gets 0001.
void tst_LookupPackets::groupBranches_data()
{
    QTest::addColumn<QString>("operatorCode");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("branches");

    QTest::newRow("all branches, Regional Sudeste")
        << superv << "0000000002" << QStringList { "0001", "0002", "0005" };
    QTest::newRow("regional operator, Segmento Indústria")
        << regional << "0000000007" << QStringList { "0002", "0005" };
    QTest::newRow("one-branch operator, Regional Sudeste")
        << oneBranch << "0000000002" << QStringList { "0001" };
    QTest::newRow("operator without branches") << noBranch << "0000000002" << QStringList {};
    QTest::newRow("group without branches") << superv << "0000000010" << QStringList {};
    QTest::newRow("unknown group") << superv << "0000000099" << QStringList {};
    // Pasted into a condition, this text would make it true for every row; as a plain value it
    // matches no group.
    QTest::newRow("group with SQL text") << superv << "0000000002' OR '1'='1" << QStringList {};
}

void tst_LookupPackets::groupBranches()
{
    QFETCH(QString, operatorCode);
    QFETCH(QString, group);
    QFETCH(QStringList, branches);

    auto client = m_fixture->client(operatorCode);
    const DataPacket packet
        = packetOf(PesqConsProdClient(*client).getFiliGrup(group, operatorCode));
    // Checked for the empty results too: a packet without rows must still describe its columns.
    QCOMPARE(columnsText(packet),
        QStringLiteral("IDMARCADO string 1, CDFILIAL string 4, NMFILIAL string 30, "
                       "IDCNTRRESC string 1"));
    QStringList expected;
    for (const QString &branch : branches)
        expected += queryRows(m_fixture->db(),
            QStringLiteral(
                "SELECT 'N', CDFILIAL, NMFILIAL, IDCNTRRESC FROM FILIAL WHERE CDFILIAL = ?"),
            { branch });
    QCOMPARE(rowsText(packet), expected);
}

// Builds the call by hand, because getFiliGrup() of the client takes just a group and an operator
// while the server method takes four arguments. With 0002 as the second one, the three branches of
// the group shrink to that branch.
void tst_LookupPackets::groupBranchesOfOneBranch()
{
    auto client = m_fixture->client(superv);
    QList<rpc::Argument> args { { Value(QStringLiteral("0000000002")), false },
        { Value(QStringLiteral("0002")), false }, { Value(QStringLiteral("N")), false },
        { Value(superv), false } };
    const DataPacket packet
        = packetOf(client->call(PesqConsProdClient::method("GetFiliGrup"), args));
    QCOMPARE(rowsText(packet), QStringList { QStringLiteral("N|0002|Refinaria Paulínia|N") });
}

// "T" selects all branches the operator may see, "_0002_" the listed ones, and an empty string
// none.
void tst_LookupPackets::services_data()
{
    QTest::addColumn<QString>("operatorCode");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("branches");

    const QStringList all { "0001", "0002", "0003", "0004", "0005", "9001" };
    QTest::newRow("all branches") << superv << "T" << all;
    QTest::newRow("regional operator, all")
        << regional << "T" << QStringList { "0001", "0002", "0005" };
    // Naming a branch outside the operator's reach is no error; 0003 is left out and 0001 stays.
    QTest::newRow("regional operator, a branch not his")
        << regional << "_0003_0001_" << QStringList { "0001" };
    QTest::newRow("one branch") << superv << "_0002_" << QStringList { "0002" };
    // The rows come back in branch order, not in the order of the list.
    QTest::newRow("list in any order") << superv << "_0005_0003_" << QStringList { "0003", "0005" };
    QTest::newRow("nothing picked") << superv << "" << QStringList {};
    QTest::newRow("operator without branches") << noBranch << "T" << QStringList {};
    // Underscores separate the keys, so this holds three. The last begins with 0002 but is a
    // longer text, and a key has to match as a whole, which leaves 0001.
    QTest::newRow("keys with SQL text and quotes")
        << superv << "_0001_' OR '1'='1_0002\"; DROP TABLE SERVICO; --_" << QStringList { "0001" };
    // The real key is the last of 5001, so a list cut short on the way would lose its row.
    QTest::newRow("thousands of keys")
        << superv << manyKeys(5000, QStringLiteral("0003")) << QStringList { "0003" };
}

void tst_LookupPackets::services()
{
    QFETCH(QString, operatorCode);
    QFETCH(QString, selection);
    QFETCH(QStringList, branches);

    auto client = m_fixture->client(operatorCode);
    const DataPacket packet
        = packetOf(PesqConsProdClient(*client).getServico(selection, operatorCode));
    QCOMPARE(columnsText(packet),
        QStringLiteral("IDMARCADO string 1, CDCHAVE string 9, CDFILIAL string 4, "
                       "NOMEFILIAL string 30, CDSERVFILI string 5, NMSERVICO string 40"));
    QCOMPARE(rowsText(packet), servicesOf(m_fixture->db(), branches));
}

void tst_LookupPackets::operatorMustBeTheSessionOne_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("operatorCode");

    QTest::newRow("GetFiliGrup for another operator") << "GetFiliGrup" << superv;
    QTest::newRow("GetFiliGrup without operator") << "GetFiliGrup"
                                                  << "";
    QTest::newRow("GetServico for another operator") << "GetServico" << superv;
    // The codes must agree in letter case as well. The row tests this only while the operator code
    // contains capital letters; otherwise toLower() returns the session's own code.
    QTest::newRow("GetServico in other letter case") << "GetServico" << oneBranch.toLower();
}

void tst_LookupPackets::operatorMustBeTheSessionOne()
{
    QFETCH(QString, method);
    QFETCH(QString, operatorCode);

    // The session belongs to the one-branch operator in every row; what varies is the operator
    // named in the call.
    auto client = m_fixture->client(oneBranch);
    PesqConsProdClient calls(*client);
    // The group and the selection are valid ones, so the operator is the one thing left to refuse.
    const Value result = method == QLatin1String("GetFiliGrup")
        ? calls.getFiliGrup(QStringLiteral("0000000002"), operatorCode)
        : calls.getServico(QStringLiteral("T"), operatorCode);
    QCOMPARE(ServerResult::errorText(result), QStringLiteral("Operador não corresponde à sessão."));
}

void tst_LookupPackets::unstorableTextsAreRefusedBeforeAnySql_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    const QString filiGrup = PesqConsProdClient::method("GetFiliGrup");
    const QString servico = PesqConsProdClient::method("GetServico");
    QTest::newRow("NUL in a group") << "GetFiliGrup" << QStringLiteral("00000000\u00002")
                                    << filiGrup
            + QStringLiteral(": argument 1 holds the character U+0000 at position 9, which a "
                             "text may not hold");
    QTest::newRow("a control character in a selection")
        << "GetServico" << QStringLiteral("_0001\u0001_")
        << servico
            + QStringLiteral(": argument 1 holds the character U+0001 at position 6, which a "
                             "text may not hold");
    QTest::newRow("NUL in a plan's branches") << "ProConsPlan" << QStringLiteral("_0001\u0000_")
                                              << PesqConsProdClient::method("ProConsPlan")
            + QStringLiteral(": argument 13 holds the character U+0000 at position 6, which a "
                             "text may not hold");
    QTest::newRow("half a surrogate pair") << "GetServico" << QString(QChar(0xD800))
                                           << servico
            + QStringLiteral(": argument 1 holds the character U+D800 at position 1, which a "
                             "text may not hold");
}

// Refused by the server, in the same words on both engines, before the
// method runs any statement.
void tst_LookupPackets::unstorableTextsAreRefusedBeforeAnySql()
{
    QFETCH(QString, method);
    QFETCH(QString, text);
    QFETCH(QString, message);

    auto client = m_fixture->client(superv);
    PesqConsProdClient calls(*client);
    try {
        if (method == QLatin1String("GetFiliGrup")) {
            calls.getFiliGrup(text, superv);
        } else if (method == QLatin1String("ProConsPlan")) {
            PesqConsProdClient::Plan plan
                = PesqConsProdClient::Plan::over(QDate(2026, 3, 2), QDate(2026, 3, 8));
            plan.operatorCode = superv;
            plan.allBranches = false;
            plan.branches = text;
            plan.views.reset(); // the contract's ProConsPlan itself
            calls.proConsPlan(plan);
        } else {
            calls.getServico(text, superv);
        }
        QFAIL("the text was taken");
    } catch (const rpc::RpcError &e) {
        QCOMPARE(e.code(), int(rpc::RpcError::InvalidParams));
        QCOMPARE(e.message(), message);
    }
    // Text with tabs and line breaks is still taken.
    QVERIFY(ServerResult::errorText(calls.getServico(QStringLiteral("_0001_\t\r\n"), superv))
                .isEmpty());
}

QTEST_GUILESS_MAIN(tst_LookupPackets)
#include "tst_LookupPackets.moc"
