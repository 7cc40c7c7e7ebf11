/*
 * Checks how ":NAME" placeholders are picked out of a statement text, and how parameters are
 * stored, found by name and cleared. The scanner is driven by a table in which each row pairs a
 * statement with the exact list of names it must yield. The remaining tests build their parameters
 * by hand, so nothing here needs a database.
 */
#include "platform/data/TParams.h"

#include <QTest>
#include <stdexcept>

class tst_TParams : public QObject
{
    Q_OBJECT
private slots:
    void placeholdersOf_data();
    void placeholdersOf();
    void lookupIgnoresLetterCase();
    void missingParameterThrows();
    void clearedParameterIsNull();
};

void tst_TParams::placeholdersOf_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("no placeholder") << "SELECT 1" << QStringList();
    QTest::newRow("in order of first appearance")
        << "WHERE CDFILAUXPRAT IN ('P', :P_CDFILIAL) AND (CDPRATO = :P_CDPRATO OR :P_TODOS = 'T')"
        << QStringList { "P_CDFILIAL", "P_CDPRATO", "P_TODOS" };
    // The first spelling is the one kept: :P_X followed by :p_x gives the single name P_X.
    QTest::newRow("repeated name counted once, any letter case")
        << "WHERE A = :P_X OR CAST(:p_x AS TEXT) IS NULL" << QStringList { "P_X" };
    QTest::newRow("quoted literal skipped")
        << "WHERE A = ':NOT_ME' AND B = :ME" << QStringList { "ME" };
    // After the doubled quote the scanner must still be inside the literal, or NOT_ME would be
    // listed before ME.
    QTest::newRow("doubled quote inside a literal")
        << "WHERE A = 'it''s :NOT_ME' AND B = :ME" << QStringList { "ME" };
    QTest::newRow("quoted identifier skipped")
        << "SELECT \"a:b\" FROM T WHERE C = :C" << QStringList { "C" };
    // Both colons of a cast have to be passed over together; stopping at the second would report
    // "text" and "date" as names.
    QTest::newRow("cast skipped") << "SELECT :P::text, D::date FROM T" << QStringList { "P" };
    QTest::newRow("name ends at a non-name character")
        << "WHERE (F.CDFILIAL = :P_CDFILIAL)" << QStringList { "P_CDFILIAL" };
    // The first colon is inside a literal and the second is followed by a space, so neither begins
    // a name.
    QTest::newRow("colon without a name") << "SELECT ':' || x, y : z FROM T" << QStringList();
    QTest::newRow("time literal") << "WHERE H > '10:30' AND N = :N1" << QStringList { "N1" };
}

void tst_TParams::placeholdersOf()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, names);
    QCOMPARE(TParams::placeholdersOf(sql), names);
}

void tst_TParams::lookupIgnoresLetterCase()
{
    TParams params;
    params.Add(QStringLiteral("P_CDFILIAL")).SetAsString(QStringLiteral("0001"));
    // Addresses are compared: adding a known name in another letter case must hand back the stored
    // parameter itself, not an equal second one.
    QCOMPARE(&params.Add(QStringLiteral("p_cdfilial")), &params.Items(0));
    QCOMPARE(params.Count(), 1);
    QCOMPARE(params.ParamByName(QStringLiteral("p_CdFilial")).AsString(), QStringLiteral("0001"));
    params.ParamByName(QStringLiteral("P_CDFILIAL")).SetAsInteger(7);
    QCOMPARE(params.ParamByName(QStringLiteral("P_CDFILIAL")).AsInteger(), 7);
}

void tst_TParams::missingParameterThrows()
{
    TParams params;
    params.Add(QStringLiteral("P_A"));
    try {
        params.ParamByName(QStringLiteral("P_B"));
        QFAIL("no exception");
    } catch (const std::runtime_error &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Parameter 'P_B' not found"));
    }
    // FindParam() is the lookup for callers that expect a name to be absent: it reports that by
    // its result, where ParamByName() throws.
    QVERIFY(!params.FindParam(QStringLiteral("P_B")));
}

void tst_TParams::clearedParameterIsNull()
{
    TParam param(QStringLiteral("P_TODOS"));
    QVERIFY(param.IsNull());
    param.SetAsString(QStringLiteral("T"));
    QVERIFY(!param.IsNull());
    param.Clear();
    QVERIFY(param.IsNull());
    // QString compares null and empty as equal, so this line asks for empty text; the null state
    // is covered by IsNull() above.
    QCOMPARE(param.AsString(), QString());
}

QTEST_GUILESS_MAIN(tst_TParams)
#include "tst_TParams.moc"
