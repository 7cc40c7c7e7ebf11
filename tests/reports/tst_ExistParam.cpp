/*
 * Checks ExistParam() against parameter lists built afresh for each data row, so no row sees the
 * names of another. A match takes the whole name and ignores letter case.
 */
#include "platform/data/TParams.h"
#include "platform/reports/ExistParam.h"

#include <QtTest>

class tst_ExistParam : public QObject
{
    Q_OBJECT

private slots:
    void existParam_data();
    void existParam();
};

void tst_ExistParam::existParam_data()
{
    QTest::addColumn<QStringList>("declared");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");

    const QStringList reportParams { "P_NRCONSPLAN", "P_DTINICIAL" };
    QTest::newRow("declared") << reportParams << "P_NRCONSPLAN" << true;
    QTest::newRow("declared, other letter case") << reportParams << "p_dtinicial" << true;
    QTest::newRow("not declared") << reportParams << "P_TAMNIV" << false;
    // Guards against a search by prefix or substring: P_NRCONS is the start of a declared name,
    // yet it must not be found.
    QTest::newRow("prefix of a declared name") << reportParams << "P_NRCONS" << false;
    // With nothing declared the answer is false, not an error.
    QTest::newRow("empty list") << QStringList() << "P_NRCONSPLAN" << false;
}

void tst_ExistParam::existParam()
{
    QFETCH(QStringList, declared);
    QFETCH(QString, name);
    QFETCH(bool, expected);
    TParams params;
    for (const QString &param : declared)
        params.Add(param);
    QCOMPARE(ExistParam(params, name), expected);
}

QTEST_GUILESS_MAIN(tst_ExistParam)
#include "tst_ExistParam.moc"
