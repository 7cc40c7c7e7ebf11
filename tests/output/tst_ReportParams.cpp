// The report's query parameters that the form fills when the report dialog
// asks for them: a stored report declaring a chosen set of parameters is
// written by the real dialog, the plan's numbers come from a real server
// ("Test.Echo" for chosen answers, the screen's own module for real plans).

#include "contract/PlanViews.h"
#include "platform/reports/ReportDefinition.h"
#include "platform/reports/ReportStore.h"
#include "platform/reports/TReportDesignerDialog.h"
#include "platform/widgets/TMaskEdit.h"
#include "platform/widgets/TRadioGroup.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/TDateEditPlus.h"
#include "services/vrx/TNetConnection.h"
#include "tests/common/RecordingSink.h"
#include "tests/output/OpenedForm.h"
#include "tests/shell/EchoCalls.h"

#include <QCheckBox>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <functional>
#include <memory>

using Access = PesqConsProdTestAccess;

namespace {

const QString reportCode = QStringLiteral("KRD063");
const QString testReport = QStringLiteral("Parâmetros declarados");

// Each parameter the form may fill, with a default no filter can produce, so
// that a parameter the form left alone shows its default.
const QList<ReportParameter> &allParameters()
{
    // The lambda fills the list on the first call only, and later calls hand out the same list.
    // Its order is the order in which reportDeclaring() declares parameters, so the expected lists
    // in the test rows have to follow it.
    static const QList<ReportParameter> parameters = [] {
        const auto text = [](const char *name, const char *defaultValue) {
            return ReportParameter { QString::fromLatin1(name), ReportParamType::String,
                QString::fromLatin1(defaultValue), QString() };
        };
        // P_TAMNIV is the one integer here, so described() shows it without quotes. The "5" of
        // P_ORDENA matters too: the rows choose only items 0 and 1 or none, so a 5 in the result
        // means that the form left the ordering alone.
        QList<ReportParameter> list { text("P_DTINICIAL", "d0"), text("P_DTFINAL", "d1"),
            text("P_CDPRATINI", "a"), text("P_CDPRATFIN", "b"),
            { QStringLiteral("P_TAMNIV"), ReportParamType::Integer, QStringLiteral("9"), {} },
            text("P_NRLISTAPROD", "l"), text("P_CDRECINICIALSEL", "r0"),
            text("P_CDRECFINALSEL", "r1"), text("P_ORDENA", "5"), text("P_NRCONSPLAN", "n"),
            text("P_CARDAPIO", "c"), text("P_FIXO", "f"), text("P_PERCAPITA", "p"),
            text("P_NRCONSPLANALFA", "va"), text("P_NRCONSPLANSERV", "vs"),
            text("P_NRCONSPLANSERVALFA", "vsa"), text("P_NRCONSPLANPROD", "vp") };
        return list;
    }();
    return parameters;
}

QStringList allNames()
{
    QStringList names;
    for (const ReportParameter &parameter : allParameters())
        names << parameter.name;
    return names;
}

// A report declaring `names` (in the order of allParameters()) with one
// detail row and no placeholder of its own.
ReportDefinition reportDeclaring(const QStringList &names)
{
    // The loop runs over allParameters() and not over the names, so a row that asks for P_FIXO,
    // P_NRCONSPLAN, P_ORDENA gets P_ORDENA, P_NRCONSPLAN, P_FIXO. A name that allParameters() does
    // not hold is dropped without notice.
    ReportDefinition def = ReportDefinition::blank(testReport);
    for (const ReportParameter &parameter : allParameters()) {
        if (names.contains(parameter.name))
            def.parameters << parameter;
    }
    // The query reads no table and uses no parameter, so the report gives its row whatever the
    // form puts into the parameters.
    def.queries = { ReportQuery { QStringLiteral("main"), QStringLiteral("SELECT 1 AS UM"), {} } };
    ReportColumn column;
    column.field = QStringLiteral("UM");
    column.caption = QStringLiteral("Um");
    def.columns = { column };
    return def;
}

// The method the form asks a plan of, from a server that offers the
// extension: ProConsPlan for a report that reads only the plan by branch and
// dish, else ProConsPlanVisoes with the views it reads.
QString planMethod(const QStringList &declared, bool alphabetical)
{
    const QStringList views
        = PlanViews::viewsRead(reportDeclaring(declared).declaredParams(), alphabetical);
    return views == QStringList { QLatin1String(PlanViews::rows.table) }
        ? QStringLiteral("ProConsPlan")
        : QStringLiteral("ProConsPlanVisoes");
}

// "NAME=value": texts in quotes, integers bare, null as null.
QStringList described(const TParams &params)
{
    // Null is tested first, since toInt() or toString() would turn it into 0 or an empty text and
    // hide the difference from the expected lists.
    QStringList lines;
    for (int i = 0; i < params.Count(); ++i) {
        const TParam &param = params.Items(i);
        const QVariant value = param.Value();
        QString shown;
        if (value.isNull())
            shown = QStringLiteral("null");
        else if (value.typeId() == QMetaType::Int)
            shown = QString::number(value.toInt());
        else
            shown = u'"' + value.toString() + u'"';
        lines << param.Name() + u'=' + shown;
    }
    return lines;
}

// Order and repeats are kept, so comparing the result checks the exact sequence of requests and
// not just which methods were used.
QStringList methodsOf(const QList<EchoCalls::Call> &calls)
{
    QStringList names;
    for (const EchoCalls::Call &call : calls)
        names << call.method;
    return names;
}

// Builds the two-element answer of the plan request: the plan string first, the number of the
// product list second.
rpc::Value pair(const QString &first, const QString &second)
{
    return rpc::Value(QList<rpc::Value> { rpc::Value(first), rpc::Value(second) });
}

// What the form holds when the report dialog raises its event: the session's
// code pictures, the typed dishes and end date, the ordering, the ticked
// kinds, and the plan string and product-list number that the server answers.
struct Filters
{
    // The rows fill this struct with designated initializers, so it must stay an aggregate and
    // each row must name its fields in the order declared here.
    QString productPicture = QString::fromLatin1(DemoLoader::productPicture);
    QString dishPicture = QString::fromLatin1(DemoLoader::dishPicture);
    QString firstDish = {}; // typed into medPratoIni
    QString lastDish = {}; // typed into medPratoFin
    QString lastDate = {}; // typed into depDataFina; the processing date stays when empty
    // With -1 no item is chosen and the report's own P_ORDENA stays.
    int order = 0; // item index of rdgOrdena
    // The test looks for each letter with contains(), so their order has no meaning, and a missing
    // letter unticks that box.
    QString kinds = QStringLiteral("CFP"); // ticked: C Cardápio, F Fixo, P Per Capita
    // The parameters get this without its first character: "_12" becomes "12", while the form
    // itself keeps "_12". The list number below is passed on unchanged.
    QString plan = QStringLiteral("_12");
    QString list = QStringLiteral("34");
};

} // namespace

// Lets a test table hold Filters as a column type. The macro has to stand at file scope, which is
// why the unnamed namespace is closed before it.
Q_DECLARE_METATYPE(Filters)

class tst_ReportParams : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void declaredParametersAreFilled_data();
    void declaredParametersAreFilled();
    void planHoldsTheViewsTheReportReads_data();
    void planHoldsTheViewsTheReportReads();
    void failedPlanRequestSetsNoParameter_data();
    void failedPlanRequestSetsNoParameter();
    void booleanLeavesAsItCame_data();
    void booleanLeavesAsItCame();
    void eventRaisedTwiceKeepsTheSecondPlan();
    void filtersBlockInWords_data();
    void filtersBlockInWords();
    void filtersBlockNamesTheOrderPrinted_data();
    void filtersBlockNamesTheOrderPrinted();

private:
    void openForm();
    void useEcho();
    void storeTestReport(const QStringList &names);
    // Wraps the form's handler so that the parameters are seen as it left
    // them, also when it raised.
    void watchHandler();

    // Declared first and so destroyed last: the echo connection below talks to this fixture's
    // server and has to go before it.
    ScreenFixture fixture;
    QTemporaryDir dir;
    // Made once for the whole class, so init() must clear what an earlier test left in it.
    std::unique_ptr<EchoCalls> echo;
    std::unique_ptr<RecordingSink> sink;
    // A QPointer turns null by itself when the form is deleted, so cleanup() never holds a
    // dangling pointer.
    QPointer<TfrmPesqConsProd> form;
    // Copy of the parameters taken when the form's handler ends; watchHandler() writes it.
    TParams seen;
    // Number of times the event was raised through the wrapped handler in the current test.
    int raised = 0;
};

void tst_ReportParams::initTestCase()
{
    QVERIFY2(fixture.start(), qPrintable(fixture.failure()));
    // The server's host and port are known only after the fixture has started, so this cannot move
    // above the check.
    echo = std::make_unique<EchoCalls>(fixture.server().host(), fixture.server().port(),
        QStringLiteral("SUPERV"), QStringLiteral("supervisor"));
}

void tst_ReportParams::init()
{
    sink = std::make_unique<RecordingSink>();
    fixture.newSession();
    // The result is thrown away on purpose: calls recorded before this test must not show up in
    // the sequences that it compares.
    echo->take();
    seen.Clear();
    raised = 0;
}

void tst_ReportParams::cleanup()
{
    // The form is closed while the session and its database are still there, and the code pictures
    // are restored before the session ends. The sink goes last, so a text raised during closing
    // still has a place to go.
    closeOpenedForm(form);
    QVERIFY(restoreDemoCodePictures(fixture.session().database()));
    fixture.endSession();
    sink.reset();
}

void tst_ReportParams::openForm()
{
    form = openActivatedForm();
    QVERIFY(form->netPesqConsProd->Connected());
    // Comes after the form is open, because the wrapper needs the handler that the form has
    // installed by then.
    watchHandler();
}

void tst_ReportParams::useEcho()
{
    // Called after openForm(), which checks the connection to the screen's own module. From here
    // on the form's requests go to the echo module, and the test picks their answers with
    // echo->answer(). Tests that want real plans leave this step out.
    form->netPesqConsProd->SetServerName(QStringLiteral("Test.Echo"));
    form->netPesqConsProd->Open();
    QVERIFY(form->netPesqConsProd->Connected());
}

void tst_ReportParams::storeTestReport(const QStringList &names)
{
    // Saved under the same code and name that LoadReport() asks for below, and in the session's
    // database, so the save has to come first.
    ReportStore(fixture.session().database()).save(reportCode, testReport, reportDeclaring(names));
    // As the base form prepares the chosen report for a command.
    form->rpddPadrao->SetDatabase(form->Database());
    form->rpddPadrao->LoadReport(reportCode, testReport);
}

void tst_ReportParams::watchHandler()
{
    // The handler is copied before it is replaced, so the wrapper calls the form's own code and
    // not itself. Call this once for each form: a second call would wrap the wrapper, and one
    // event would count twice in raised.
    const auto handler = form->rpddPadrao->BeforeGetQueryParams;
    QVERIFY(handler);
    form->rpddPadrao->BeforeGetQueryParams = [this, handler](TParams &params, bool &value) {
        // Counted before the handler runs, so an event whose handler raises still counts as one.
        ++raised;
        // The guard copies the parameters when the lambda is left, by return or by exception. A
        // plain assignment after the call would be skipped when the handler raises, which is the
        // case failedPlanRequestSetsNoParameter() looks at.
        const auto keep = qScopeGuard([&] { seen = params; });
        handler(params, value);
    };
}

void tst_ReportParams::declaredParametersAreFilled_data()
{
    QTest::addColumn<QStringList>("declared");
    QTest::addColumn<Filters>("filters");
    QTest::addColumn<QStringList>("expected");

    // The digits add up to level ends at 2, 4 and 7, so codes have 2, 4 or 7 digits. The rows
    // without this picture use the demo's, whose first level has 3 digits and whose full length is
    // also 7.
    const QString threeLevels = QStringLiteral("99.99.999");
    // The same two dishes reach the report twice: the first pair of parameters as a range that is
    // trimmed and filled up, the second pair exactly as typed.
    const QStringList dishes { "P_CDPRATINI", "P_CDPRATFIN", "P_CDRECINICIALSEL",
        "P_CDRECFINALSEL" };

    // clang-format off
    QTest::newRow("every parameter, blank dishes") << allNames() << Filters {}
        << QStringList { "P_DTINICIAL=\"02/03/2026\"", "P_DTFINAL=\"02/03/2026\"",
               "P_CDPRATINI=\"000\"", "P_CDPRATFIN=\"zzzzzzz\"", "P_TAMNIV=3",
               "P_NRLISTAPROD=\"34\"", "P_CDRECINICIALSEL=\"\"", "P_CDRECFINALSEL=\"\"",
               "P_ORDENA=\"0\"", "P_NRCONSPLAN=\"12\"", "P_CARDAPIO=\"C\"", "P_FIXO=\"F\"",
               "P_PERCAPITA=\"P\"", "P_NRCONSPLANALFA=\"0\"", "P_NRCONSPLANSERV=\"12\"",
               "P_NRCONSPLANSERVALFA=\"0\"", "P_NRCONSPLANPROD=\"12\"" };
    QTest::newRow("only the declared ones")
        << QStringList { "P_FIXO", "P_NRCONSPLAN", "P_ORDENA" } << Filters { .order = 1 }
        << QStringList { "P_ORDENA=\"1\"", "P_NRCONSPLAN=\"12\"", "P_FIXO=\"F\"" };
    // With nothing declared the parameters stay empty, yet the test still expects a plan to be
    // requested and then deleted, as in the other rows.
    QTest::newRow("none declared") << QStringList() << Filters {} << QStringList();
    // "0150033" already has all 7 digits, so no z is added.
    QTest::newRow("final dish at the last level has no filler")
        << dishes << Filters { .firstDish = "0010001", .lastDish = "0150033" }
        << QStringList { "P_CDPRATINI=\"0010001\"", "P_CDPRATFIN=\"0150033\"",
               "P_CDRECINICIALSEL=\"0010001\"", "P_CDRECFINALSEL=\"0150033\"" };
    // "015" has 3 of 7 digits and gets four z. In plain character order z comes after the digits,
    // so "015zzzz" lies above "0150033" and every other digit code beginning with 015. The next
    // rows count the same way: "12" gets five z and "1203" gets three.
    QTest::newRow("final dish at the first level is filled to full length")
        << dishes << Filters { .firstDish = "001", .lastDish = "015" }
        << QStringList { "P_CDPRATINI=\"001\"", "P_CDPRATFIN=\"015zzzz\"",
               "P_CDRECINICIALSEL=\"001\"", "P_CDRECFINALSEL=\"015\"" };
    QTest::newRow("first level of a picture 2/4/7 gets five z")
        << dishes << Filters { .dishPicture = threeLevels, .firstDish = "01", .lastDish = "12" }
        << QStringList { "P_CDPRATINI=\"01\"", "P_CDPRATFIN=\"12zzzzz\"",
               "P_CDRECINICIALSEL=\"01\"", "P_CDRECFINALSEL=\"12\"" };
    QTest::newRow("second level of a picture 2/4/7 gets three z")
        << dishes << Filters { .dishPicture = threeLevels, .firstDish = "0101", .lastDish = "1203" }
        << QStringList { "P_CDPRATINI=\"0101\"", "P_CDPRATFIN=\"1203zzz\"",
               "P_CDRECINICIALSEL=\"0101\"", "P_CDRECFINALSEL=\"1203\"" };
    // A blank first dish becomes zeros for the first level only, two here against the three of the
    // demo picture. A blank last dish becomes z for the full length of 7.
    QTest::newRow("blank dishes with a picture 2/4/7")
        << dishes << Filters { .dishPicture = threeLevels }
        << QStringList { "P_CDPRATINI=\"00\"", "P_CDPRATFIN=\"zzzzzzz\"",
               "P_CDRECINICIALSEL=\"\"", "P_CDRECFINALSEL=\"\"" };
    // With its leading space " 150033" is 7 characters long. It gets no z, although only 6 digits
    // remain after trimming.
    QTest::newRow("typed dishes reach the report untrimmed, the range trimmed")
        << dishes << Filters { .firstDish = " 010001", .lastDish = " 150033" }
        << QStringList { "P_CDPRATINI=\"010001\"", "P_CDPRATFIN=\"150033\"",
               "P_CDRECINICIALSEL=\" 010001\"", "P_CDRECFINALSEL=\" 150033\"" };
    // The two pictures differ in their number of levels, 2 for products and 3 for dishes, so a
    // result of 3 would show that the wrong one was read.
    QTest::newRow("product levels from the product picture, not the dish picture")
        << QStringList { "P_TAMNIV" }
        << Filters { .productPicture = "99.99999", .dishPicture = threeLevels }
        << QStringList { "P_TAMNIV=2" };
    // Only the final date is typed; the initial one stays at the processing date.
    QTest::newRow("dates as displayed")
        << QStringList { "P_DTINICIAL", "P_DTFINAL" } << Filters { .lastDate = "31/03/2026" }
        << QStringList { "P_DTINICIAL=\"02/03/2026\"", "P_DTFINAL=\"31/03/2026\"" };
    QTest::newRow("no ordering chosen keeps the report's value")
        << QStringList { "P_ORDENA" } << Filters { .order = -1 }
        << QStringList { "P_ORDENA=\"5\"" };
    QTest::newRow("unticked kinds are X")
        << QStringList { "P_CARDAPIO", "P_FIXO", "P_PERCAPITA" } << Filters { .kinds = "F" }
        << QStringList { "P_CARDAPIO=\"X\"", "P_FIXO=\"F\"", "P_PERCAPITA=\"X\"" };
    // An empty plan string has no first character to drop and gives an empty number, not "0". The
    // list number is filled all the same.
    QTest::newRow("blank plan string gives an empty plan number")
        << QStringList { "P_NRLISTAPROD", "P_NRCONSPLAN" } << Filters { .plan = "", .list = "7" }
        << QStringList { "P_NRLISTAPROD=\"7\"", "P_NRCONSPLAN=\"\"" };
    // clang-format on
}

void tst_ReportParams::declaredParametersAreFilled()
{
    QFETCH(QStringList, declared);
    QFETCH(Filters, filters);
    QFETCH(QStringList, expected);

    QVERIFY(
        setCodePictures(fixture.session().database(), filters.productPicture, filters.dishPicture));
    openForm();
    useEcho();
    storeTestReport(declared);
    form->medPratoIni->SetText(filters.firstDish);
    form->medPratoFin->SetText(filters.lastDish);
    if (!filters.lastDate.isEmpty())
        form->depDataFina->SetText(filters.lastDate);
    form->rdgOrdena->SetItemIndex(filters.order);
    form->chkCardapio->setChecked(filters.kinds.contains(u'C'));
    form->chkFixo->setChecked(filters.kinds.contains(u'F'));
    form->chkPercapita->setChecked(filters.kinds.contains(u'P'));
    const QString method = planMethod(declared, filters.order == 1);
    echo->answer(method, pair(filters.plan, filters.list));

    const QString file = dir.filePath(QStringLiteral("parametros.csv"));
    form->rpddPadrao->SaveAs(file);

    QCOMPARE(raised, 1);
    QCOMPARE(described(form->rpddPadrao->LastParams()), expected);
    QCOMPARE(methodsOf(echo->take()), QStringList({ method, "DelConsPlan", "DelLista" }));
    QCOMPARE(Access::stNrConsPlan(*form), filters.plan);
    QVERIFY(QFile::exists(file));
    QCOMPARE(sink->texts, QStringList());
}

// The plan is requested with the views whose parameters the report declares,
// the alphabetical ones only in alphabetical order; each view's parameter
// gets the plan's number, or "0" when the plan does not hold it.
void tst_ReportParams::planHoldsTheViewsTheReportReads_data()
{
    // The first row asks for no view at all and still gets the plan's number: P_NRCONSPLANPROD
    // adds nothing to the views text. The row for the plan's rows chooses the alphabetical order
    // but declares no alphabetical parameter, so only CONSPLAN is requested.
    QTest::addColumn<QStringList>("declared");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("views");
    QTest::addColumn<QStringList>("expected");

    const QStringList byDish { "P_ORDENA", "P_NRCONSPLAN", "P_NRCONSPLANALFA" };
    const QStringList byService { "P_ORDENA", "P_NRCONSPLANSERV", "P_NRCONSPLANSERVALFA" };
    // clang-format off
    QTest::newRow("only the summary by product") << QStringList { "P_NRCONSPLANPROD" } << 1
        << QString() << QStringList { "P_NRCONSPLANPROD=\"12\"" };
    QTest::newRow("the plan's rows") << QStringList { "P_NRCONSPLAN" } << 1
        << QStringLiteral("CONSPLAN") << QStringList { "P_NRCONSPLAN=\"12\"" };
    QTest::newRow("alphabetical places, code order") << byDish << 0 << QStringLiteral("CONSPLAN")
        << QStringList { "P_ORDENA=\"0\"", "P_NRCONSPLAN=\"12\"", "P_NRCONSPLANALFA=\"0\"" };
    // Item 1 is the alphabetical order: both views are requested and both parameters get "12". In
    // the row above, item 0 leaves CONSPLANALFA out and its parameter becomes "0", not the default
    // "va".
    QTest::newRow("alphabetical places, alphabetical order") << byDish << 1
        << QStringLiteral("CONSPLAN,CONSPLANALFA")
        << QStringList { "P_ORDENA=\"1\"", "P_NRCONSPLAN=\"12\"", "P_NRCONSPLANALFA=\"12\"" };
    QTest::newRow("no order chosen, the report's own is not alphabetical") << byDish << -1
        << QStringLiteral("CONSPLAN")
        << QStringList { "P_ORDENA=\"5\"", "P_NRCONSPLAN=\"12\"", "P_NRCONSPLANALFA=\"0\"" };
    QTest::newRow("by service, code order") << byService << 0 << QStringLiteral("CONSPLANSERV")
        << QStringList { "P_ORDENA=\"0\"", "P_NRCONSPLANSERV=\"12\"",
               "P_NRCONSPLANSERVALFA=\"0\"" };
    QTest::newRow("by service, alphabetical order") << byService << 1
        << QStringLiteral("CONSPLANSERV,CONSPLANSERVALFA")
        << QStringList { "P_ORDENA=\"1\"", "P_NRCONSPLANSERV=\"12\"",
               "P_NRCONSPLANSERVALFA=\"12\"" };
    // clang-format on
}

void tst_ReportParams::planHoldsTheViewsTheReportReads()
{
    QFETCH(QStringList, declared);
    QFETCH(int, order);
    QFETCH(QString, views);
    QFETCH(QStringList, expected);

    openForm();
    useEcho();
    storeTestReport(declared);
    form->rdgOrdena->SetItemIndex(order);
    const QString method = planMethod(declared, order == 1);
    echo->answer(method, pair(QStringLiteral("_12"), QStringLiteral("34")));

    form->rpddPadrao->SaveAs(dir.filePath(QStringLiteral("visoes.csv")));

    const QList<EchoCalls::Call> calls = echo->take();
    QVERIFY(!calls.isEmpty());
    QCOMPARE(calls.first().method, method);
    if (method == QLatin1String("ProConsPlan")) {
        QCOMPARE(views, QStringLiteral("CONSPLAN"));
        QCOMPARE(calls.first().arguments.size(), 15);
    } else {
        QCOMPARE(calls.first().arguments.size(), 16);
        QCOMPARE(calls.first().arguments.last().toString(), views);
    }
    QCOMPARE(described(form->rpddPadrao->LastParams()), expected);
    QCOMPARE(sink->texts, QStringList());
}

// The filters block's texts from the real form and a real plan, for the
// choices of all, of a list and of a group; the whole list of products, one
// a line, for the spreadsheet.
void tst_ReportParams::filtersBlockInWords_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("branches");
    QTest::addColumn<QStringList>("services");
    QTest::addColumn<QStringList>("products");
    QTest::addColumn<QStringList>("dishes"); // first and last
    QTest::addColumn<QStringList>("expected");

    const QString operatorText = QStringLiteral("P_OPERADOR=\"SUPERV - Maria Aparecida Souza\"");
    const QString sessionBranch = QStringLiteral("P_FILIAL_SESSAO=\"0001 - Hospital São Lucas\"");
    // clang-format off
    QTest::newRow("everything") << QString() << QStringList() << QStringList() << QStringList()
        << QStringList()
        << QStringList { "P_FILTRO_PERIODO=\"02/03/2026 (segunda-feira) a 02/03/2026 (segunda-feira)\"",
               "P_FILTRO_GRUPO=\"nenhum\"",
               "P_FILTRO_FILIAIS=\"todas, inclusive 0004 - Escola Santa Rita (rescindida)\"",
               "P_FILTRO_SERVICOS=\"todos\"", "P_FILTRO_PRODUTOS=\"todos\"",
               "P_FILTRO_PRATOS=\"todos\"", "P_FILTRO_TIPOS=\"Cardápio, Per Capita, Fixo\"",
               "P_FILTRO_ORDEM=\"Código\"", operatorText, sessionBranch,
               "P_LISTA_PRODUTOS=\"\"" };
    QTest::newRow("lists of branches, services, products and a dish range")
        << QString() << QStringList { "0002", "0001" } << QStringList { "0001ALM", "0002JAN" }
        << QStringList { "000003", "0101002" } << QStringList { "0010001", "0020003" }
        << QStringList { "P_FILTRO_PERIODO=\"02/03/2026 (segunda-feira) a 02/03/2026 (segunda-feira)\"",
               "P_FILTRO_GRUPO=\"nenhum\"",
               "P_FILTRO_FILIAIS=\"0001 - Hospital São Lucas, 0002 - Refinaria Paulínia\"",
               "P_FILTRO_SERVICOS=\"ALM - Almoço (filial 0001), JAN - Jantar (filial 0002)\"",
               "P_FILTRO_PRODUTOS=\"Alcatra bovina em peça kg premium, Alcatra bovina em peça cx 20 kg tipo 2\"",
               "P_FILTRO_PRATOS=\"001.0001 Chocolate quente - dieta branda a 002.0003 Pão de forma com queijo\"",
               "P_FILTRO_TIPOS=\"Cardápio, Per Capita, Fixo\"", "P_FILTRO_ORDEM=\"Código\"",
               operatorText, sessionBranch,
               "P_LISTA_PRODUTOS=\"Alcatra bovina em peça kg premium\nAlcatra bovina em peça cx 20 kg tipo 2\"" };
    QTest::newRow("a group: its branches, by name")
        << QStringLiteral("0000000002") << QStringList() << QStringList()
        << QStringList { "000003", "000004", "000005", "000006", "000007", "000008", "000009" }
        << QStringList()
        << QStringList { "P_FILTRO_PERIODO=\"02/03/2026 (segunda-feira) a 02/03/2026 (segunda-feira)\"",
               "P_FILTRO_GRUPO=\"0000000002 - Regional Sudeste\"",
               "P_FILTRO_FILIAIS=\"0001 - Hospital São Lucas, 0002 - Refinaria Paulínia, 0005 - Usina Cubatão\"",
               "P_FILTRO_SERVICOS=\"todos\"",
               "P_FILTRO_PRODUTOS=\"7 produtos: Alcatra bovina em peça kg premium, Alcatra bovina em peça cx 20 kg tipo 2, "
               "Alcatra bovina em peça pct 2 kg, Alcatra bovina em cubos cx 20 kg premium, Alcatra bovina em tiras kg, ...\"",
               "P_FILTRO_PRATOS=\"todos\"", "P_FILTRO_TIPOS=\"Cardápio, Per Capita, Fixo\"",
               "P_FILTRO_ORDEM=\"Código\"", operatorText, sessionBranch,
               "P_LISTA_PRODUTOS=\"Alcatra bovina em peça kg premium\nAlcatra bovina em peça cx 20 kg tipo 2\n"
               "Alcatra bovina em peça pct 2 kg\nAlcatra bovina em cubos cx 20 kg premium\nAlcatra bovina em tiras kg\n"
               "Alcatra bovina em tiras cx 20 kg\nAlcatra bovina em tiras cx 20 kg extra\"" };
    // clang-format on
}

void tst_ReportParams::filtersBlockInWords()
{
    QFETCH(QString, group);
    QFETCH(QStringList, branches);
    QFETCH(QStringList, services);
    QFETCH(QStringList, products);
    QFETCH(QStringList, dishes);
    QFETCH(QStringList, expected);

    openForm();
    ReportDefinition def = reportDeclaring({});
    for (const char *name : { "P_FILTRO_PERIODO", "P_FILTRO_GRUPO", "P_FILTRO_FILIAIS",
             "P_FILTRO_SERVICOS", "P_FILTRO_PRODUTOS", "P_FILTRO_PRATOS", "P_FILTRO_TIPOS",
             "P_FILTRO_ORDEM", "P_OPERADOR", "P_FILIAL_SESSAO", "P_LISTA_PRODUTOS" })
        def.parameters << ReportParameter { QString::fromLatin1(name), ReportParamType::String,
            QString(), QString() };
    ReportStore(fixture.session().database()).save(reportCode, testReport, def);
    form->rpddPadrao->SetDatabase(form->Database());
    form->rpddPadrao->LoadReport(reportCode, testReport);

    form->medCdGrupo->SetText(group);
    form->Vd_GrupFili();
    (branches.isEmpty() ? form->rbtTodosFili : form->rbtListaFili)->setChecked(true);
    (services.isEmpty() ? form->rbtTodosServ : form->rbtListaServ)->setChecked(true);
    (products.isEmpty() ? form->rbtTodosProd : form->rbtListaProd)->setChecked(true);
    if (!dishes.isEmpty()) {
        form->medPratoIni->SetText(dishes.first());
        form->medPratoFin->SetText(dishes.last());
        form->Vd_Prato(form->medPratoIni);
        form->Vd_Prato(form->medPratoFin);
    }
    form->pickBatchLists(branches, services, products);
    form->rpddPadrao->SaveAs(dir.filePath(QStringLiteral("filtros.txt")));

    QCOMPARE(sink->texts, QStringList());
    QCOMPARE(described(form->rpddPadrao->LastParams()), expected);
}

void tst_ReportParams::filtersBlockNamesTheOrderPrinted_data()
{
    QTest::addColumn<int>("order"); // the form's; -1 none
    QTest::addColumn<QString>("own"); // the report's P_ORDENA
    QTest::addColumn<QString>("shown");
    QTest::newRow("alphabetical chosen") << 1 << "0"
                                         << "Alfabética";
    QTest::newRow("code chosen over an alphabetical report") << 0 << "1"
                                                             << "Código";
    QTest::newRow("none chosen: the report's alphabetical") << -1 << "1"
                                                            << "Alfabética";
    QTest::newRow("none chosen: the report's code") << -1 << "0"
                                                    << "Código";
}

// The order the filters block names is the one the report prints in.
void tst_ReportParams::filtersBlockNamesTheOrderPrinted()
{
    QFETCH(int, order);
    QFETCH(QString, own);
    QFETCH(QString, shown);
    openForm();
    ReportDefinition def = reportDeclaring({});
    def.parameters << ReportParameter { QStringLiteral("P_ORDENA"), ReportParamType::String, own,
        QString() }
                   << ReportParameter { QStringLiteral("P_FILTRO_ORDEM"), ReportParamType::String,
                          QString(), QString() };
    ReportStore(fixture.session().database()).save(reportCode, testReport, def);
    form->rpddPadrao->SetDatabase(form->Database());
    form->rpddPadrao->LoadReport(reportCode, testReport);
    form->rdgOrdena->SetItemIndex(order);
    form->rbtTodosProd->setChecked(true);

    form->rpddPadrao->SaveAs(dir.filePath(QStringLiteral("ordem.txt")));

    QCOMPARE(sink->texts, QStringList());
    const TParam *printed
        = form->rpddPadrao->LastParams().FindParam(QStringLiteral("P_FILTRO_ORDEM"));
    QVERIFY(printed);
    QCOMPARE(printed->AsString(), shown);
}

void tst_ReportParams::failedPlanRequestSetsNoParameter_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("shown");
    // The text in shown serves twice: it is the answer that the echo module gives and the message
    // that the form is expected to show.
    QTest::newRow("server refuses the plan")
        << "refused" << QStringList { "Período de consumo inválido." };
    // No text is expected here: the failure comes out of SaveAs() as an exception only.
    QTest::newRow("server unreachable") << "down" << QStringList();
}

void tst_ReportParams::failedPlanRequestSetsNoParameter()
{
    QFETCH(QString, failure);
    QFETCH(QStringList, shown);
    openForm();
    useEcho();
    storeTestReport(allNames());
    if (failure == QLatin1String("refused")) {
        echo->answer(planMethod(allNames(), false), pair(shown.value(0), QStringLiteral("0")));
    } else {
        // The connection reads the session's address at every attempt.
        fixture.session().serverPort = downPort();
        form->netPesqConsProd->SetPort(fixture.session().serverPort);
    }
    const QString file = dir.filePath(QStringLiteral("recusado.csv"));
    QFile::remove(file);

    bool failed = false;
    try {
        form->rpddPadrao->SaveAs(file);
    } catch (const std::exception &) {
        failed = true;
    }

    QVERIFY(failed);
    QCOMPARE(raised, 1);
    QCOMPARE(described(seen), described(reportDeclaring(allNames()).declaredParams()));
    if (failure == QLatin1String("refused"))
        QCOMPARE(methodsOf(echo->take()), QStringList { planMethod(allNames(), false) });
    QCOMPARE(sink->texts, shown);
    QVERIFY(!QFile::exists(file));
    QVERIFY(!shownBusyAnimation());
}

void tst_ReportParams::booleanLeavesAsItCame_data()
{
    QTest::addColumn<bool>("value");
    QTest::newRow("true") << true;
    QTest::newRow("false") << false;
}

void tst_ReportParams::booleanLeavesAsItCame()
{
    QFETCH(bool, value);
    openForm();
    useEcho();
    TParams params = reportDeclaring(allNames()).declaredParams();

    bool passed = value;
    form->rpddPadraoBeforeGetQueryParams(params, passed);

    QCOMPARE(passed, value);
    QCOMPARE(methodsOf(echo->take()), QStringList { planMethod(allNames(), false) });
}

// As a report dialog that raised the event twice for one command: two real
// plans are made, the first stays on the server, and only the second pair of
// numbers remains in the form and in the parameters.
void tst_ReportParams::eventRaisedTwiceKeepsTheSecondPlan()
{
    openForm();
    form->rbtTodosProd->setChecked(true);
    TParams params = reportDeclaring(allNames()).declaredParams();
    bool value = true;

    // The same params object goes through both events, so the second has to overwrite the values
    // of the first.
    form->rpddPadrao->BeforeGetQueryParams(params, value);
    // Copied now, because the next event replaces both numbers in the form.
    const QString firstPlan = Access::stNrConsPlan(*form);
    const QString firstList = Access::stNrListaProd(*form);
    form->rpddPadrao->BeforeGetQueryParams(params, value);

    const QString secondPlan = Access::stNrConsPlan(*form);
    const QString secondList = Access::stNrListaProd(*form);
    QVERIFY2(firstPlan.startsWith(u'_') && secondPlan.startsWith(u'_'), qPrintable(secondPlan));
    QVERIFY(firstPlan != secondPlan);
    QVERIFY(firstList != secondList);
    // mid(1) drops the leading underscore, so "_12" is compared as "12". The list number has no
    // such mark and is compared whole.
    QCOMPARE(params.ParamByName(QStringLiteral("P_NRCONSPLAN")).AsString(), secondPlan.mid(1));
    QCOMPARE(params.ParamByName(QStringLiteral("P_NRLISTAPROD")).AsString(), secondList);
    QSqlQuery query(fixture.session().database());
    // A count of 2 shows that both plans are still stored, so the second event did not delete the
    // first one's plan.
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM CONSPLANCAB WHERE NRCONSPLAN IN (?, ?)"));
    query.addBindValue(firstPlan.mid(1).toLongLong());
    query.addBindValue(secondPlan.mid(1).toLongLong());
    QVERIFY(query.exec() && query.next());
    QCOMPARE(query.value(0).toInt(), 2);
    QCOMPARE(sink->texts, QStringList());
}

// Supplies main() with the application object that the widgets need. The moc file is included
// after it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_ReportParams)
#include "tst_ReportParams.moc"
