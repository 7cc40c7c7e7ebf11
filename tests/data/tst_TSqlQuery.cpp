/*
 * Runs the dataset through its life cycle: set the text, fill the parameters, open, walk the rows,
 * close and open again. Tests that need data start with OPEN_DATABASE(), which creates the
 * database for the engine of the current row and fills it; newQuery() then builds the query on
 * that connection. Both objects are members, so cleanup() can release them after each row even
 * when a check has ended the test early. The last two tests leave the database out and show what
 * works, and what fails, without a connection.
 */
#include "platform/data/TSqlQuery.h"
#include "tests/common/EngineRows.h"
#include "tests/common/TestDatabase.h"

#include <QTest>
#include <memory>
#include <stdexcept>

// Works only inside a method of this class whose data table has an "engine" column. The fetched
// engine is local to the block, so a test that needs the name later has to ask m_database.
#define OPEN_DATABASE()                                                                            \
    do {                                                                                           \
        QFETCH(QString, engine);                                                                   \
        m_database = std::make_unique<TestDatabase>(engine);                                       \
        KRD_REQUIRE_DATABASE(*m_database);                                                         \
        fillDishes();                                                                              \
    } while (false)

// The query dataset on a real SQLite file and on the real PostgreSQL server of
// the run, over a small table of dishes. Rows are named "<engine>: <case>".
class tst_TSqlQuery : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void nullParameters_data();
    void nullParameters();
    void persistentFieldsKeepValuesAsGiven_data() { addEngineRows(); }
    void persistentFieldsKeepValuesAsGiven();
    void quotesInParametersAreData_data() { addEngineRows(); }
    void quotesInParametersAreData();
    void integerParameter_data() { addEngineRows(); }
    void integerParameter();
    void repeatedPlaceholder_data() { addEngineRows(); }
    void repeatedPlaceholder();
    void defaultFieldsFollowTheResult_data() { addEngineRows(); }
    void defaultFieldsFollowTheResult();
    void persistentFieldWithoutColumnThrows_data() { addEngineRows(); }
    void persistentFieldWithoutColumnThrows();
    void failedStatementThrows_data() { addEngineRows(); }
    void failedStatementThrows();
    void newTextKeepsValuesOfKeptNames();
    void withoutConnectionThrows();

private:
    void fillDishes(); // the table DISH in m_database
    TSqlQuery *newQuery(const QString &sql);
    static QStringList codes(TSqlQuery *query); // CODE of every row, trimmed

    // Declared before m_query, so that the query is also destroyed first when the test object
    // itself goes away.
    std::unique_ptr<TestDatabase> m_database;
    std::unique_ptr<TSqlQuery> m_query;
};

void tst_TSqlQuery::fillDishes()
{
    m_database->exec(QStringLiteral("CREATE TABLE DISH (CODE CHAR(10) NOT NULL, NAME VARCHAR(40), "
                                    "OWNER CHAR(4) NOT NULL, LEVEL INTEGER)"));
    // Dishes 10 and 20 have the owner 'P', while 30 and 40 belong to one branch each. Dish 40 has
    // no name, which gives the tests a null column value to read.
    m_database->exec(
        QStringLiteral("INSERT INTO DISH VALUES ('10', 'Arroz', 'P', 1), ('20', 'Feijão', 'P', 2), "
                       "('30', 'Bife acebolado', '0001', 2), ('40', NULL, '0002', 2)"));
}

void tst_TSqlQuery::cleanup()
{
    // The query holds a handle to the connection, so it has to go before the database that owns
    // the connection.
    m_query.reset();
    m_database.reset();
}

TSqlQuery *tst_TSqlQuery::newQuery(const QString &sql)
{
    // The test object owns the query: the returned pointer is valid until the next newQuery() or
    // cleanup(). The object name matters, because the error messages quote it.
    m_query = std::make_unique<TSqlQuery>();
    m_query->setObjectName(QStringLiteral("qryPrato"));
    if (m_database)
        m_query->SetDatabase(m_database->db());
    // The parameters come from the statement text, so the tests can call ParamByName() only after
    // this line.
    m_query->SetSQL(sql);
    return m_query.get();
}

QStringList tst_TSqlQuery::codes(TSqlQuery *query)
{
    QStringList result;
    // Starts at the first row wherever the cursor was, and leaves the query at its end. Trimming
    // removes the CHAR(10) padding of PostgreSQL, so one expected list serves both engines.
    for (query->First(); !query->Eof(); query->Next())
        result << query->FieldByName(QStringLiteral("CODE"))->AsString().trimmed();
    return result;
}

void tst_TSqlQuery::nullParameters_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QVariant>("code");
    QTest::addColumn<QVariant>("all");
    QTest::addColumn<QStringList>("found");

    struct Case
    {
        const char *name;
        QVariant code, all;
        QStringList found;
    };
    // Branch 0001 is fixed in the test, so the owner condition lets through 10, 20 and 30 but not
    // 40, which belongs to 0002. With the code cleared, CODE = NULL is not true for any row, and
    // the result then depends on P_TODOS alone: 'T' gives all three dishes, while 'F' or null
    // gives none.
    const Case cases[] = {
        { "listing: code cleared, all = T", QVariant(), "T", { "10", "20", "30" } },
        { "check: code given, all cleared", "30", QVariant(), { "30" } },
        { "check: dish of another branch", "40", QVariant(), {} },
        { "both cleared: null comparisons are not true", QVariant(), QVariant(), {} },
        { "all other than T", QVariant(), "F", {} },
    };
    for (const char *engine : { "sqlite", "postgresql" }) {
        for (const Case &c : cases)
            QTest::addRow("%s: %s", engine, c.name) << engine << c.code << c.all << c.found;
    }
}

void tst_TSqlQuery::nullParameters()
{
    QFETCH(QVariant, code);
    QFETCH(QVariant, all);
    QFETCH(QStringList, found);
    OPEN_DATABASE();

    TSqlQuery *query
        = newQuery(QStringLiteral("SELECT\n   CODE,\n   NAME\nFROM\n   DISH\nWHERE\n"
                                  "   OWNER IN ('P', :P_CDFILIAL) AND\n"
                                  "   (CODE = :P_CDPRATO OR :P_TODOS = 'T')\nORDER BY\n   CODE"));
    query->AddField(QStringLiteral("CODE"), 10);
    query->AddField(QStringLiteral("NAME"), 40);
    query->ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(QStringLiteral("0001"));
    // The row's value is passed on as a QVariant, so one call covers both a given code and a
    // cleared one, which the row holds as an invalid QVariant.
    query->ParamByName(QStringLiteral("P_CDPRATO")).SetValue(code);
    query->ParamByName(QStringLiteral("P_TODOS")).SetValue(all);
    query->Open();
    QVERIFY(query->Active());
    QCOMPARE(codes(query), found);
    // Asked after codes() has run to the end: IsEmpty() has to describe the result, not the
    // position of the cursor.
    QCOMPARE(query->IsEmpty(), found.isEmpty());
}

void tst_TSqlQuery::persistentFieldsKeepValuesAsGiven()
{
    OPEN_DATABASE();
    // The letter case of the columns differs from that of the fields on purpose, and LEVEL gets no
    // field: columns are matched without regard to case, and an unclaimed column adds nothing to
    // Fields().
    TSqlQuery *query = newQuery(
        QStringLiteral("SELECT code, NAME, LEVEL FROM DISH WHERE OWNER = 'P' ORDER BY CODE"));
    TField *code = query->AddField(QStringLiteral("CODE"), 10);
    TField *name = query->AddField(QStringLiteral("name"), 40);
    query->Open();

    QCOMPARE(query->Fields().size(), 2);
    QCOMPARE(query->RecordCount(), 2);
    // CHAR columns come padded from PostgreSQL and as stored from SQLite.
    QCOMPARE(code->AsString(),
        m_database->isPostgres() ? QStringLiteral("10        ") : QStringLiteral("10"));
    // A code made of digits has to stay text; as a number, a code such as 0001 would lose its
    // zeros.
    QCOMPARE(code->Value().typeId(), int(QMetaType::QString));
    // The pointers from AddField() follow the cursor, so name now reads the second row without a
    // new lookup.
    query->Next();
    QCOMPARE(name->AsString(), QStringLiteral("Feijão"));

    query->Close();
    // Closing keeps the very same field objects, so pointers held by a caller stay usable; only
    // their values become null.
    QCOMPARE(query->Fields(), (QList<TField *> { code, name }));
    QVERIFY(code->IsNull());
}

void tst_TSqlQuery::quotesInParametersAreData()
{
    OPEN_DATABASE();
    m_database->exec(QStringLiteral("INSERT INTO DISH VALUES ('50', 'Feijão d''água', 'P', 3)"));
    TSqlQuery *query
        = newQuery(QStringLiteral("SELECT CODE FROM DISH WHERE NAME = :P_NAME ORDER BY CODE"));
    // Pasted into the statement, this text would close the literal and make the condition true for
    // each dish. As a bound value it is just a name that no dish has.
    query->ParamByName(QStringLiteral("P_NAME")).SetAsString(QStringLiteral("x' OR '1'='1"));
    query->Open();
    QVERIFY(query->IsEmpty());
    query->Close();
    query->ParamByName(QStringLiteral("P_NAME")).SetAsString(QStringLiteral("Feijão d'água"));
    query->Open();
    QCOMPARE(codes(query), QStringList { "50" });
}

void tst_TSqlQuery::integerParameter()
{
    OPEN_DATABASE();
    TSqlQuery *query
        = newQuery(QStringLiteral("SELECT CODE FROM DISH WHERE LEVEL = :P_LEVEL ORDER BY CODE"));
    query->ParamByName(QStringLiteral("P_LEVEL")).SetAsInteger(2);
    query->Open();
    QCOMPARE(codes(query), (QStringList { "20", "30", "40" }));
}

void tst_TSqlQuery::repeatedPlaceholder()
{
    OPEN_DATABASE();
    TSqlQuery *query = newQuery(QStringLiteral("SELECT CODE FROM DISH WHERE CODE = :P_CODE OR "
                                               "CAST(:P_CODE AS TEXT) IS NULL ORDER BY CODE"));
    // The name occurs twice in the text but is one parameter, so a single assignment has to reach
    // both places.
    QCOMPARE(query->Params().Count(), 1);
    // The parameter has not been set and is null: the first condition is not true, the second is,
    // and all four dishes come back. Once it holds '20' the roles change and one row is left.
    query->Open();
    QCOMPARE(codes(query), (QStringList { "10", "20", "30", "40" }));
    query->Close();
    query->ParamByName(QStringLiteral("P_CODE")).SetAsString(QStringLiteral("20"));
    query->Open();
    QCOMPARE(codes(query), (QStringList { "20" }));
}

void tst_TSqlQuery::defaultFieldsFollowTheResult()
{
    OPEN_DATABASE();
    TSqlQuery *query = newQuery(QStringLiteral("SELECT CODE, LEVEL FROM DISH ORDER BY CODE"));
    query->Open();
    QCOMPARE(query->Fields().size(), 2);
    QCOMPARE(query->FieldByName(QStringLiteral("level"))->AsInteger(), 1);
    QCOMPARE(query->model()->columnCount(), 2);

    query->Close();
    // Fields created by Open() go away with Close(), unlike those from AddField(), so the next
    // statement can bring other columns. Look such a field up again after reopening.
    QVERIFY(query->Fields().isEmpty());
    query->SetSQL(QStringLiteral("SELECT NAME FROM DISH WHERE NAME IS NULL"));
    query->Open();
    QCOMPARE(query->Fields().size(), 1);
    // PostgreSQL folds unquoted names to lower case, hence the comparison in upper case.
    QCOMPARE(query->Fields().at(0)->FieldName().toUpper(), QStringLiteral("NAME"));
    QVERIFY(query->Fields().at(0)->IsNull());
}

void tst_TSqlQuery::persistentFieldWithoutColumnThrows()
{
    OPEN_DATABASE();
    TSqlQuery *query = newQuery(QStringLiteral("SELECT CODE FROM DISH"));
    query->AddField(QStringLiteral("CODE"), 10);
    // AddField() accepts a name that the statement does not deliver; the mismatch shows when
    // Open() has the result columns to compare with.
    query->AddField(QStringLiteral("PRICE"), 10);
    try {
        query->Open();
        QFAIL("no exception");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()),
            QStringLiteral("Query 'qryPrato' has no result column for field 'PRICE' [statement: "
                           "SELECT CODE FROM DISH]"));
    }
    QVERIFY(!query->Active());
}

void tst_TSqlQuery::failedStatementThrows()
{
    OPEN_DATABASE();
    // The text begins with an empty line and indentation to show what the message quotes: the
    // first line with content, trimmed, and not the FROM line after it.
    TSqlQuery *query = newQuery(QStringLiteral("\n  SELECT NOPE\n  FROM DISH"));
    try {
        query->Open();
        QFAIL("no exception");
    } catch (const std::runtime_error &error) {
        const QString message = QString::fromUtf8(error.what());
        QVERIFY2(
            message.startsWith(QStringLiteral("Query 'qryPrato' failed: ")), qPrintable(message));
        // The middle of the message is the driver's own wording, which differs between engines, so
        // only the column name is looked for.
        QVERIFY2(
            message.contains(QStringLiteral("nope"), Qt::CaseInsensitive), qPrintable(message));
        QVERIFY2(
            message.endsWith(QStringLiteral(" [statement: SELECT NOPE]")), qPrintable(message));
    }
    QVERIFY(!query->Active());
    QVERIFY(query->Fields().isEmpty());
}

void tst_TSqlQuery::newTextKeepsValuesOfKeptNames()
{
    TSqlQuery *query = newQuery(QStringLiteral("SELECT 1 WHERE :P_A = :P_B"));
    query->ParamByName(QStringLiteral("P_A")).SetAsString(QStringLiteral("a"));
    query->ParamByName(QStringLiteral("P_B")).SetAsString(QStringLiteral("b"));
    // P_A keeps its value although it is now written :p_a, P_C is new and null, and P_B is dropped
    // because the new text no longer names it.
    query->SetSQL(QStringLiteral("SELECT 1 WHERE :p_a = :P_C"));
    QCOMPARE(query->Params().Count(), 2);
    QCOMPARE(query->ParamByName(QStringLiteral("P_A")).AsString(), QStringLiteral("a"));
    QVERIFY(query->ParamByName(QStringLiteral("P_C")).IsNull());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, query->ParamByName(QStringLiteral("P_B")));
}

void tst_TSqlQuery::withoutConnectionThrows()
{
    TSqlQuery *query = newQuery(QStringLiteral("SELECT 1"));
    try {
        query->Open();
        QFAIL("no exception");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()),
            QStringLiteral("Query 'qryPrato' has no database connection [statement: SELECT 1]"));
    }
}

QTEST_GUILESS_MAIN(tst_TSqlQuery)
#include "tst_TSqlQuery.moc"
