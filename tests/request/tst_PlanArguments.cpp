// What a request gives the plan request, and the contract's own pieces that
// carry it: the fifteen values in order, read back as the server reads them,
// and the selection strings.

#include "contract/ProConsPlanArguments.h"
#include "contract/RemoteMethods.h"
#include "contract/SelectionString.h"
#include "platform/data/TParams.h"
#include "request/PlanArguments.h"
#include "request/ReportParameters.h"

#include <QtTest>

namespace {

ConsumptionRequest request()
{
    ConsumptionRequest r;
    r.dateFrom = QDate(2026, 3, 2);
    r.dateTo = QDate(2026, 3, 8);
    r.groupCode = QStringLiteral("01 ");
    r.branches = { true, QStringLiteral("_0002_") };
    r.services = { false, QStringLiteral("_000200001_") };
    r.products = { true, QStringLiteral("_0000000011_") };
    return r;
}

RequestContext context(bool singleBranch)
{
    return RequestContext { QStringLiteral("SUPERV"), QStringLiteral("0003"), singleBranch, {},
        {} };
}

} // namespace

class tst_PlanArguments : public QObject
{
    Q_OBJECT
private slots:
    void blankTextsReachTheReportAsBlankStrings_data();
    void blankTextsReachTheReportAsBlankStrings();
    void requestGivesTheFifteenValues_data();
    void requestGivesTheFifteenValues();
    void valuesFollowTheDeclaredTypes();
    void selectionStringsRoundTrip_data();
    void selectionStringsRoundTrip();
};

void tst_PlanArguments::requestGivesTheFifteenValues_data()
{
    QTest::addColumn<bool>("singleBranch");
    QTest::addColumn<QString>("kinds"); // C, P, F ticked
    QTest::addColumn<QStringList>("sent"); // 3, 7, 11, 12, 13, 14, 15

    QTest::newRow("several branches, Todas")
        << false << "CPF"
        << QStringList { "CFP", "T", "True", "01 ", "_0002_", "False", "_000200001_" };
    QTest::newRow("single-branch host, Todas is the session's branch")
        << true << "CP"
        << QStringList { "CXP", "T", "False", "01 ", "_0003_", "False", "_000200001_" };
    QTest::newRow("only Per Capita")
        << false << "P"
        << QStringList { "XXP", "T", "True", "01 ", "_0002_", "False", "_000200001_" };
}

void tst_PlanArguments::requestGivesTheFifteenValues()
{
    QFETCH(bool, singleBranch);
    QFETCH(QString, kinds);
    QFETCH(QStringList, sent);
    ConsumptionRequest r = request();
    r.menu = kinds.contains(u'C');
    r.perCapita = kinds.contains(u'P');
    r.fixed = kinds.contains(u'F');

    const QList<rpc::Value> values = PlanArguments::of(r, context(singleBranch)).values(false);
    QCOMPARE(values.size(), 15);
    QStringList chosen;
    for (int position : { 2, 6, 10, 11, 12, 13, 14 })
        chosen << values.at(position).toString();
    QCOMPARE(chosen, sent);
    QCOMPARE(values.at(3).toString(), QStringLiteral("P"));
    QCOMPARE(values.at(4).toInt(), 0);
    QCOMPARE(values.at(5).toString(), QStringLiteral("N"));
    QCOMPARE(values.at(7).toString(), QStringLiteral("SUPERV"));
    QCOMPARE(values.at(8).toString(), QStringLiteral("20260302"));
    QCOMPARE(values.at(9).toString(), QStringLiteral("20260308"));
}

// The values have the wire types the declarations give, and the server reads
// back what the client sent.
void tst_PlanArguments::valuesFollowTheDeclaredTypes()
{
    ProConsPlanArguments sent = PlanArguments::of(request(), context(false));
    sent.views = QStringLiteral("CONSPLANSERV");
    for (const bool withViews : { false, true }) {
        const PesqConsProdContract::Method &method = withViews
            ? PesqConsProdContract::proConsPlanVisoes()
            : PesqConsProdContract::proConsPlan();
        const QList<rpc::Value> values = sent.values(withViews);
        QList<rpc::Value::Type> types;
        for (const rpc::Value &value : values)
            types << value.type();
        QCOMPARE(types, method.types());

        const ProConsPlanArguments read = ProConsPlanArguments::fromValues(values);
        QCOMPARE(read.values(withViews).size(), values.size());
        QCOMPARE(read.initialDate, sent.initialDate);
        QCOMPARE(read.finalText, sent.finalText);
        QCOMPARE(read.branches, sent.branches);
        QCOMPARE(read.services, sent.services);
        QCOMPARE(read.views, withViews ? sent.views : QString());
    }
    QCOMPARE(PesqConsProdContract::proConsPlan().arguments.at(14).passing,
        PesqConsProdContract::Passing::Kept);
}

void tst_PlanArguments::selectionStringsRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normal");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("all") << " T "
                         << "T";
    QTest::newRow("list") << "_0001_0002_"
                          << "_0001_0002_";
    QTest::newRow("repeats and empty keys") << "__0001__0001_0002"
                                            << "_0001_0002_";
    QTest::newRow("no key") << "__"
                            << "";
}

void tst_PlanArguments::selectionStringsRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, normal);
    const SelectionString selection = SelectionString::parse(text);
    QCOMPARE(selection.text(), normal);
    QCOMPARE(SelectionString::parse(selection.text()).keys(), selection.keys());
}

void tst_PlanArguments::blankTextsReachTheReportAsBlankStrings_data()
{
    QTest::addColumn<QString>("planString");
    QTest::newRow("an empty element 0") << QString();
    QTest::newRow("a blank plan number") << QStringLiteral("_");
}

// A text parameter is never SQL NULL: an empty plan string, product list or
// dish text reaches the report's queries as an empty string.
void tst_PlanArguments::blankTextsReachTheReportAsBlankStrings()
{
    QFETCH(QString, planString);
    TParams params;
    const QStringList names { QStringLiteral("P_NRCONSPLAN"), QStringLiteral("P_NRLISTAPROD"),
        QStringLiteral("P_CDRECINICIALSEL"), QStringLiteral("P_CDRECFINALSEL"),
        QStringLiteral("P_DTINICIAL"), QStringLiteral("P_DTFINAL") };
    for (const QString &name : names)
        params.Add(name);
    ConsumptionRequest request; // every text blank
    RequestContext context;
    ReportParameters::fill(
        params, request, context, { planString, QString(), { QStringLiteral("CONSPLAN") } });
    for (const QString &name : names) {
        const TParam *param = params.FindParam(name);
        QVERIFY2(param->Value().typeId() == QMetaType::QString, qPrintable(name));
        QVERIFY2(!param->Value().toString().isNull(), qPrintable(name));
        QVERIFY2(param->AsString().isEmpty(), qPrintable(name + u'=' + param->AsString()));
    }
}

QTEST_GUILESS_MAIN(tst_PlanArguments)
#include "tst_PlanArguments.moc"
