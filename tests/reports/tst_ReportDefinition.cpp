#include "platform/reports/ReportDefinition.h"
#include "platform/reports/ReportError.h"
#include "tests/common/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QtTest>

class tst_ReportDefinition : public QObject
{
    Q_OBJECT

private slots:
    void demoDefinitionsSurviveRoundTrip_data();
    void demoDefinitionsSurviveRoundTrip();
    void malformedDefinitionIsNamed_data();
    void malformedDefinitionIsNamed();
    void sqlOfOtherEngineWhenOwnIsBlank();
    void declaredParamsAreTyped();
    void pageFurnitureSurvivesRoundTrip();
    void filtersBandGivenAsItems();
    void bandHeightKeptBeyondItsItems();
    void definitionWithoutFurnitureKeepsItsText();
    void filterParametersByName_data();
    void filterParametersByName();
};

void tst_ReportDefinition::demoDefinitionsSurviveRoundTrip_data()
{
    QTest::addColumn<QString>("file");
    // The shipped definitions are read from the source tree, so a new JSON file in this folder is
    // tested without a change here.
    const QDir folder(TestPaths::sourceDir() + QStringLiteral("/db/reports/KRD063"));
    const QStringList files = folder.entryList({ QStringLiteral("*.json") }, QDir::Files);
    // Without this check a wrong path would give an empty table, and no definition would be
    // tested.
    QVERIFY(files.size() >= 2);
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << folder.filePath(file);
}

void tst_ReportDefinition::demoDefinitionsSurviveRoundTrip()
{
    QFETCH(QString, file);
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const ReportDefinition def = ReportDefinition::fromJson(in.readAll());
    // The screen's 23 parameters, and those of the plan views the report reads.
    QVERIFY(def.parameters.size() >= 23);
    QVERIFY(!def.columns.isEmpty());
    // Read from the fields directly and not through sqlFor(), which would hide a missing text by
    // falling back to the other engine's.
    QVERIFY(!def.queries.first().sqlite.isEmpty());
    // One portable "sql", or a text for each engine where they read the plan differently.
    QVERIFY(!def.queries.first().postgresql.isEmpty());
    // The first toJson() brings the file to the writer's own form; reading and writing that again
    // must change nothing. A key that toJson() wrote but fromJson() ignored would show up here as
    // a difference.
    const QByteArray once = def.toJson();
    QCOMPARE(ReportDefinition::fromJson(once).toJson(), once);
}

void tst_ReportDefinition::malformedDefinitionIsNamed_data()
{
    // Each row breaks one thing only, so the expected message has a single cause. A changed
    // wording or a new allowed value in a list has to be copied here.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("message");

    // Valid JSON of the wrong kind: the outermost value has to be an object.
    QTest::newRow("not an object")
        << QByteArray("[1, 2]") << "Definição de relatório inválida: o texto não é um objeto JSON.";
    QTest::newRow("unknown format version") << QByteArray(R"({"format": 2})")
                                            << "Definição de relatório no formato 2, que esta "
                                               "versão não conhece (conhece o formato 1).";
    // Indexes in the path count from 0: the first column is fine and the second is named as
    // columns[1].
    QTest::newRow("unknown alignment")
        << QByteArray(R"({"columns": [{"field": "A"}, {"field": "B", "align": "middle"}]})")
        << "Definição de relatório inválida: relatório.columns[1].align deve ser left, center, "
           "right.";
    QTest::newRow("negative width")
        << QByteArray(R"({"columns": [{"field": "A", "width": -3}]})")
        << "Definição de relatório inválida: relatório.columns[0].width deve ser uma medida entre "
           "0 e 2000 mm.";
    QTest::newRow("parameter without name")
        << QByteArray(R"({"parameters": [{"type": "integer"}]})")
        << "Definição de relatório inválida: relatório.parameters[0].name deve ser o nome do "
           "parâmetro.";
    QTest::newRow("unknown parameter type")
        << QByteArray(R"({"parameters": [{"name": "P", "type": "money"}]})")
        << "Definição de relatório inválida: relatório.parameters[0].type deve ser string, "
           "integer, float, date.";
    // Items of a band are named from bands, without the word relatório that other paths start
    // with.
    QTest::newRow("band item that is not an object")
        << QByteArray(R"({"bands": {"title": ["x"]}})")
        << "Definição de relatório inválida: bands.title[0] deve ser um objeto.";
    QTest::newRow("unknown paper")
        << QByteArray(R"({"page": {"size": "B5"}})")
        << "Definição de relatório inválida: page.size deve ser A4, A3, A5, Letter, Legal.";
    QTest::newRow("unknown place of the filters band")
        << QByteArray(R"({"bands": {"filters": {"place": "top"}}})")
        << "Definição de relatório inválida: bands.filters.place deve ser firstPage, everyPage, "
           "reportEnd.";
    // The filters band may be a list of items or an object with settings, so only a third kind
    // such as a text is refused.
    QTest::newRow("filters band that is a text")
        << QByteArray(R"({"bands": {"filters": "x"}})")
        << "Definição de relatório inválida: bands.filters deve ser uma lista ou um objeto.";
    QTest::newRow("totals by no field")
        << QByteArray(R"({"totalsBy": [{"caption": "Total"}]})")
        << "Definição de relatório inválida: relatório.totalsBy[0].field deve ser o campo que "
           "separa os totais.";
    QTest::newRow("sql that is a number")
        << QByteArray(R"({"queries": [{"sql": 5}]})")
        << "Definição de relatório inválida: relatório.queries[0].sql deve ser um texto.";
}

void tst_ReportDefinition::malformedDefinitionIsNamed()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, message);
    // QFAIL is reached only when fromJson() accepts the text. Another exception type isn't caught
    // here, so it fails the test as well.
    try {
        ReportDefinition::fromJson(json);
        QFAIL("the definition should have been refused");
    } catch (const ReportError &error) {
        QCOMPARE(error.message(), message);
    }
}

void tst_ReportDefinition::sqlOfOtherEngineWhenOwnIsBlank()
{
    ReportQuery query;
    query.sqlite = QStringLiteral("SELECT 1");
    // With no PostgreSQL text yet, the SQLite one serves both engines.
    QCOMPARE(query.sqlFor(SqlDialect::Engine::PostgreSQL), QStringLiteral("SELECT 1"));
    // Once PostgreSQL has its own text, each engine gets its own.
    query.postgresql = QStringLiteral("SELECT 2");
    QCOMPARE(query.sqlFor(SqlDialect::Engine::PostgreSQL), QStringLiteral("SELECT 2"));
    QCOMPARE(query.sqlFor(SqlDialect::Engine::SQLite), QStringLiteral("SELECT 1"));
}

void tst_ReportDefinition::declaredParamsAreTyped()
{
    // Defaults are JSON strings whatever the type, written with a decimal point and ISO dates. A
    // parameter without a type is a string.
    const ReportDefinition def = ReportDefinition::fromJson(R"({"parameters": [
        {"name": "P_TEXTO", "default": " a "},
        {"name": "P_NUMERO", "type": "integer", "default": "42"},
        {"name": "P_VAZIO", "type": "integer", "default": ""},
        {"name": "P_VALOR", "type": "float", "default": "2.5"},
        {"name": "P_DATA", "type": "date", "default": "2025-03-01"}]})");
    const TParams params = def.declaredParams();
    QCOMPARE(params.Count(), 5);
    // The spaces around the text are part of the value and must not be trimmed.
    QCOMPARE(
        params.ParamByName(QStringLiteral("P_TEXTO")).Value(), QVariant(QStringLiteral(" a ")));
    QCOMPARE(params.ParamByName(QStringLiteral("P_NUMERO")).Value(), QVariant(qlonglong(42)));
    // An empty default of a number means no value; 0 would be a real value to a query.
    QVERIFY(params.ParamByName(QStringLiteral("P_VAZIO")).IsNull());
    QCOMPARE(params.ParamByName(QStringLiteral("P_VALOR")).Value(), QVariant(2.5));
    QCOMPARE(params.ParamByName(QStringLiteral("P_DATA")).Value(), QVariant(QDate(2025, 3, 1)));
}

void tst_ReportDefinition::pageFurnitureSurvivesRoundTrip()
{
    // Every setting here differs from its default, since toJson() leaves defaults out and a lost
    // default couldn't be noticed. keepWithNext is therefore given as false.
    const ReportDefinition def = ReportDefinition::fromJson(R"({
        "columns": [{"field": "QT", "total": "sum", "totalBy": "UN"}],
        "groups": [{"field": "G", "repeatHeader": true, "keepWithNext": false}],
        "totalsBy": [{"field": "TIPO", "caption": "Total {NMTIPO}:"}],
        "bands": {"filters": {"place": "everyPage", "captionWidth": 42,
                              "items": [{"kind": "line", "y": 1, "width": 190}]}}})");
    QCOMPARE(def.columns.first().totalBy, QStringLiteral("UN"));
    QVERIFY(def.groups.first().repeatHeader);
    QVERIFY(!def.groups.first().keepWithNext);
    QCOMPARE(def.totalsBy.size(), 1);
    QCOMPARE(def.totalsBy.first().caption, QStringLiteral("Total {NMTIPO}:"));
    // Nothing in the JSON says that the band is shown; its presence under bands is enough.
    QVERIFY(def.filtersBand.shown);
    QCOMPARE(def.filtersBand.place, ReportFiltersPlace::EveryPage);
    QCOMPARE(def.filtersBand.captionWidth, 42.0);
    QCOMPARE(def.filtersBand.items.size(), 1);

    // Equal texts alone wouldn't reveal a setting that both passes drop, so some values are also
    // read back from the second definition.
    const ReportDefinition again = ReportDefinition::fromJson(def.toJson());
    QCOMPARE(again.toJson(), def.toJson());
    QCOMPARE(again.filtersBand.place, ReportFiltersPlace::EveryPage);
    QVERIFY(!again.groups.first().keepWithNext);
    QCOMPARE(again.totalsBy.first().field, QStringLiteral("TIPO"));
}

void tst_ReportDefinition::filtersBandGivenAsItems()
{
    // The short form: a plain list gives the items, and the place falls back to the first page.
    const ReportDefinition def = ReportDefinition::fromJson(
        R"({"bands": {"filters": [{"kind": "text", "text": "Impresso em {DATE}"}]}})");
    QVERIFY(def.filtersBand.shown);
    QCOMPARE(def.filtersBand.place, ReportFiltersPlace::FirstPage);
    QCOMPARE(def.filtersBand.items.first().text, QStringLiteral("Impresso em {DATE}"));
}

// A band's own height (set on the designer's page) stands when its items end
// higher, and only such a band is written as an object.
void tst_ReportDefinition::bandHeightKeptBeyondItsItems()
{
    const ReportDefinition def = ReportDefinition::fromJson(
        R"({"bands": {"title": {"height": 20, "items": [{"kind": "text", "text": "T", "height": 5}]},)"
        R"( "summary": [{"kind": "text", "text": "S", "y": 2, "height": 5}],)"
        R"( "filters": {"place": "everyPage", "height": 3, "items": []}}})");
    QCOMPARE(def.titleBand.minHeight, 20.0);
    QCOMPARE(def.titleBand.height(), 20.0);
    QCOMPARE(def.summaryBand.height(), 7.0);
    QCOMPARE(def.filtersBand.height(), 3.0);
    QCOMPARE(def.filtersBand.place, ReportFiltersPlace::EveryPage);
    const ReportDefinition again = ReportDefinition::fromJson(def.toJson());
    QCOMPARE(again.toJson(), def.toJson());
    QCOMPARE(again.titleBand.minHeight, 20.0);
    QCOMPARE(again.filtersBand.minHeight, 3.0);
    QVERIFY(def.toJson().contains("\"summary\": [")); // no height, still a plain list
}

void tst_ReportDefinition::definitionWithoutFurnitureKeepsItsText()
{
    const ReportDefinition def = ReportDefinition::fromJson(
        R"({"columns": [{"field": "QT", "total": "sum"}], "groups": [{"field": "G"}]})");
    // Without a filters key the band isn't shown, unlike one that is given with items.
    QVERIFY(!def.filtersBand.shown);
    QVERIFY(def.groups.first().keepWithNext);
    QVERIFY(!def.groups.first().repeatHeader);
    const QByteArray json = def.toJson();
    // Settings at their defaults must not be written. The search is for plain substrings, and
    // totalBy isn't contained in totalsBy, so both have to be listed.
    for (const char *key : { "filters", "totalsBy", "totalBy", "repeatHeader", "keepWithNext" })
        QVERIFY2(!json.contains(key), key);
}

void tst_ReportDefinition::filterParametersByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("filter");
    QTest::newRow("what was asked for") << "P_FILTRO_PERIODO" << true;
    QTest::newRow("any letter case") << "p_filtro_grupo" << true;
    // This name and the next lack the P_FILTRO_ prefix and count as filters by their full names.
    QTest::newRow("who asked") << "P_OPERADOR" << true;
    QTest::newRow("where") << "P_FILIAL_SESSAO" << true;
    QTest::newRow("a query's parameter") << "P_NRCONSPLAN" << false;
    // P_FILTROS starts with P_FILTRO but has no underscore after it, so the prefix has to include
    // the underscore.
    QTest::newRow("a prefix alone is not enough") << "P_FILTROS" << false;
}

void tst_ReportDefinition::filterParametersByName()
{
    QFETCH(QString, name);
    QFETCH(bool, filter);
    // Only the name is set, as isFilter() is expected to decide by it alone.
    ReportParameter param;
    param.name = name;
    QCOMPARE(param.isFilter(), filter);
}

QTEST_GUILESS_MAIN(tst_ReportDefinition)
#include "tst_ReportDefinition.moc"
