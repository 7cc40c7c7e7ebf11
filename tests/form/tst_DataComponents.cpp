#include "platform/data/DatabaseUrl.h"
#include "platform/data/TADOIBQuery.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "services/vrx/TNetConnection.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestSession.h"
#include "tests/form/FreshForm.h"

#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace {

// A persistent field with the settings the screen gives it; a null label
// means none set (the field name shows), width 0 none set (the size is used).
struct FieldRow
{
    // Object name of the owning dataset. For a query this is the inner dataset, such as
    // "qryPrato.Query"; persistentField() strips the suffix where it needs the component's own
    // name.
    const char *dataSet;
    // A pointer to member, so the table can name a field before any form exists; persistentField()
    // applies it to the form of the moment with form->*row.member.
    TField *TfrmPesqConsProd::*member;
    const char *name;
    int index;
    int size;
    const char *label;
    // Expected display width in characters; with 0 the comparison uses size, so NMGRUPFILI with
    // width 0 and size 40 must show 40.
    int width;
    bool visible;
    bool required;
    bool readOnly;
    const char *origin;
    const char *editMask;
    bool fixedChar;
    int tag;
    int providerFlags;
};

// The flags expected of the fields of cdsGrupFili and of the queries; the rows of cdsFiliGrup and
// cdsServico expect 0 instead.
constexpr int defaultFlags = TField::pfInUpdate | TField::pfInWhere;
using F = TfrmPesqConsProd;

// clang-format off
const FieldRow fields[] = {
    { "cdsGrupFili", &F::cdsGrupFiliCDGRUPFILI, "CDGRUPFILI", 0, 10, "Código", 12, true, false, false, "", "", false, 0, defaultFlags },
    { "cdsGrupFili", &F::cdsGrupFiliNMGRUPFILI, "NMGRUPFILI", 1, 40, "Nome", 0, true, false, false, "", "", false, 0, defaultFlags },
    { "qryPrato.Query", &F::qryPratoCDPRATO, "CDPRATO", 0, 10, "Prato", 15, true, true, false, "", "", false, 0, defaultFlags },
    { "qryPrato.Query", &F::qryPratoNMPRATO, "NMPRATO", 1, 40, "Nome", 0, true, false, false, "", "", false, 0, defaultFlags },
    { "qryFilialPesq.Query", &F::qryFilialPesqCDFILIAL, "CDFILIAL", 0, 4, "Código", 6, true, false, false, "FILIAL.CDFILIAL", ">aaaa;0; ", false, 0, defaultFlags },
    { "qryFilialPesq.Query", &F::qryFilialPesqNMFILIAL, "NMFILIAL", 1, 30, "Nome", 0, true, false, false, "FILIAL.NMFILIAL", "", false, 0, defaultFlags },
    { "cdsFiliGrup", &F::cdsFiliGrupIDMARCADO, "IDMARCADO", 0, 1, " ", 3, true, false, false, "", "", true, 0, 0 },
    { "cdsFiliGrup", &F::cdsFiliGrupCDFILIAL, "CDFILIAL", 1, 4, "Código", 6, true, false, false, "", "", false, 0, 0 },
    { "cdsFiliGrup", &F::cdsFiliGrupNMFILIAL, "NMFILIAL", 2, 30, "Nome", 0, true, false, false, "", "", false, 0, 0 },
    { "cdsFiliGrup", &F::cdsFiliGrupIDCNTRRESC, "IDCNTRRESC", 3, 1, nullptr, 0, false, false, false, "", "", false, 0, 0 },
    { "cdsServico", &F::cdsServicoIDMARCADO, "IDMARCADO", 0, 1, " ", 3, true, false, false, "", "", false, 99, 0 },
    { "cdsServico", &F::cdsServicoCDCHAVE, "CDCHAVE", 1, 9, nullptr, 0, false, false, false, "", "", false, 0, 0 },
    { "cdsServico", &F::cdsServicoCDFILIAL, "CDFILIAL", 2, 4, nullptr, 0, false, false, false, "", "", false, 0, 0 },
    { "cdsServico", &F::cdsServicoNOMEFILIAL, "NOMEFILIAL", 3, 30, "Filial", 25, true, false, true, "", "", false, 0, 0 },
    { "cdsServico", &F::cdsServicoCDSERVFILI, "CDSERVFILI", 4, 5, "Código", 8, true, false, true, "", "", false, 0, 0 },
    { "cdsServico", &F::cdsServicoNMSERVICO, "NMSERVICO", 5, 40, "Nome", 25, true, false, true, "", "", false, 0, 0 },
    { "qryPesqProduto.Query", &F::qryPesqProdutoCDPRODUTO, "CDPRODUTO", 0, 10, nullptr, 0, false, true, false, "", "", false, 0, defaultFlags },
    { "qryPesqProduto.Query", &F::qryPesqProdutoCDARVPROD, "CDARVPROD", 1, 20, "Código", 0, true, false, false, "", "", false, 0, defaultFlags },
    { "qryPesqProduto.Query", &F::qryPesqProdutoNMPRODUTO, "NMPRODUTO", 2, 50, "Nome", 0, true, false, false, "", "", false, 0, defaultFlags },
    { "qryPesqProduto.Query", &F::qryPesqProdutoCDNVPRODUTO, "CDNVPRODUTO", 3, 1, nullptr, 0, false, false, false, "", "", false, 0, defaultFlags },
    { "qryPesqProduto.Query", &F::qryPesqProdutoSGUNIDADE, "SGUNIDADE", 4, 3, "Unidade", 7, true, false, false, "", "", false, 0, defaultFlags },
    { "qryProduto.Query", &F::qryProdutoCDPRODUTO, "CDPRODUTO", 0, 10, nullptr, 0, true, false, false, "", "", false, 0, defaultFlags },
    { "qryProduto.Query", &F::qryProdutoCDARVPROD, "CDARVPROD", 1, 20, nullptr, 0, true, false, false, "", "", false, 0, defaultFlags },
    { "qryProduto.Query", &F::qryProdutoNMPRODUTO, "NMPRODUTO", 2, 50, nullptr, 0, true, false, false, "", "", false, 0, defaultFlags },
    { "qryProduto.Query", &F::qryProdutoCDNVPRODUTO, "CDNVPRODUTO", 3, 1, nullptr, 0, true, false, false, "", "", false, 0, defaultFlags },
};
// clang-format on

const FieldRow *fieldRow(const QString &rowName)
{
    // The key joins dataset and field name because field names repeat: CDFILIAL alone occurs in
    // qryFilialPesq.Query, cdsFiliGrup and cdsServico.
    for (const FieldRow &row : fields) {
        if (rowName == QLatin1String(row.dataSet) + u'.' + QLatin1String(row.name))
            return &row;
    }
    // Null means no such row. persistentField() dereferences the result directly, which holds
    // because its row names are built from this same table with the same join.
    return nullptr;
}

QStringList sqlOf(const char *query)
{
    if (qstrcmp(query, "qryPrato") == 0)
        return { "SELECT", "   CDPRATO,", "   NMPRATO", "FROM", "   PRATO", "WHERE",
            "   CDFILAUXPRAT IN ('P', :P_CDFILIAL) AND",
            "   (CDPRATO = :P_CDPRATO OR :P_TODOS = 'T')", "ORDER BY", "   CDPRATO" };
    if (qstrcmp(query, "qryFilialPesq") == 0)
        return { "SELECT", "   F.CDFILIAL,", "   F.NMFILIAL", "FROM", "   FILIAL F,",
            "   FILIOPER FO", "WHERE", "   (FO.CDOPERADOR = :P_CDOPERADOR) AND",
            "   (F.CDFILIAL    = :P_CDFILIAL OR :P_TCDFILIAL = 'T') AND",
            "   (F.CDFILIAL    = FO.CDFILIAL)", "ORDER BY", "   F.CDFILIAL" };
    if (qstrcmp(query, "qryGrupProduto") == 0)
        return { "SELECT P.CDARVPROD, P.NMPRODUTO", "  FROM PRODUTO P",
            " WHERE (P.CDNVPRODUTO < :P_CDNVPRODUTO)", "ORDER BY P.CDARVPROD" };
    return { "SELECT P.CDPRODUTO, P.CDARVPROD,", "       P.NMPRODUTO, P.CDNVPRODUTO, P.SGUNIDADE",
        "  FROM PRODUTO P", " WHERE (P.CDNVPRODUTO = :P_CDNVPRODUTO)", "ORDER BY P.CDARVPROD" };
}

// Runs one statement on the given connection and returns the first column of its first row. A
// failed statement and an empty result both give an invalid QVariant, which toInt() turns into 0;
// the caller's check for a positive count then catches it.
QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql) || !query.next())
        return QVariant();
    return query.value(0);
}

} // namespace

// Holds the databases, session and form shared by the test functions. Members are destroyed in
// reverse order of declaration, so even without cleanup() the form would go before the session,
// and the session before the PostgreSQL database.
class tst_DataComponents : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void component_data();
    void component();
    void persistentField_data();
    void persistentField();
    void sqlIsTheSameForEveryDatabase_data();
    void sqlIsTheSameForEveryDatabase();
    void declaredParameter_data();
    void declaredParameter();
    void serviceRowsAreKeptInBranchAndCodeOrder();
    void connectionSettings();
    void queryRunsOnTheDemoData_data();
    void queryRunsOnTheDemoData();

private:
    // Null when no PostgreSQL server is available. It outlives the single tests, unlike session
    // and fresh, and its being null is what makes the "pg" rows skip.
    std::unique_ptr<TestDatabase> pg;
    std::unique_ptr<TestSession> session;
    std::unique_ptr<FreshForm> fresh;
    // Borrowed from fresh and valid just as long; cleanup() clears it once the form is gone.
    TfrmPesqConsProd *form = nullptr;
};

void tst_DataComponents::initTestCase()
{
    // Without a server this whole step is passed over, so no "pg" connection exists and the
    // remaining tests still run on the shared demo database.
    if (TestDatabase::available(QStringLiteral("postgresql"))) {
        pg = std::make_unique<TestDatabase>(
            QStringLiteral("postgresql"), TestDatabase::Content::SmallDemo);
        KRD_REQUIRE_DATABASE(*pg);
        // Opens the server under the connection name "pg", the name that queryRunsOnTheDemoData()
        // looks up and cleanupTestCase() removes.
        DatabaseUrl::parse(pg->url()).open(QStringLiteral("pg"));
    }
}

void tst_DataComponents::cleanupTestCase()
{
    if (pg) {
        // The handle is a temporary that ends with this statement, so it is no longer in use when
        // removeDatabase() follows. Passing false fetches the connection without opening it. The
        // connection goes before pg.reset() gives up the database behind it.
        QSqlDatabase::database(QStringLiteral("pg"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("pg"));
        pg.reset();
    }
}

// Qt Test calls this before each data row, not once per function, so a query opened or a dataset
// filled by one row can't be seen by the next. The name "form" given to the session is also the
// connection name used by the SQLite rows of queryRunsOnTheDemoData().
void tst_DataComponents::init()
{
    session = TestSession::demoSupervisor(TestDatabase::sharedDemoUrl(), QStringLiteral("form"));
    fresh = std::make_unique<FreshForm>();
    form = fresh->form;
}

void tst_DataComponents::cleanup()
{
    // The form was built while the session existed, so it is taken down first.
    fresh.reset();
    session.reset();
    form = nullptr;
}

void tst_DataComponents::component_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>(
        "shownThrough"); // the data source's dataset, or the query's data source
    QTest::newRow("cdsGrupFili") << "TClientDataSet"
                                 << "";
    QTest::newRow("qryPrato") << "TADOIBQuery"
                              << "";
    QTest::newRow("qryFilialPesq") << "TADOIBQuery"
                                   << "dtsFilialPesq__";
    QTest::newRow("cdsFiliGrup") << "TClientDataSet"
                                 << "";
    QTest::newRow("cdsServico") << "TClientDataSet"
                                << "";
    QTest::newRow("qryPesqProduto") << "TADOIBQuery"
                                    << "dtsPesqProduto__";
    QTest::newRow("qryGrupProduto") << "TADOIBQuery"
                                    << "";
    QTest::newRow("qryProduto") << "TADOIBQuery"
                                << "";
    QTest::newRow("dtsGrupFili__") << "TDataSource"
                                   << "cdsGrupFili";
    QTest::newRow("dtsPrato__") << "TDataSource"
                                << "qryPrato.Query";
    QTest::newRow("dtsFilialPesq__") << "TDataSource"
                                     << "qryFilialPesq.Query";
    QTest::newRow("dtsServico__") << "TDataSource"
                                  << "cdsServico";
    QTest::newRow("dtsPesqProduto__") << "TDataSource"
                                      << "qryPesqProduto.Query";
    QTest::newRow("netPesqConsProd") << "TNetConnection"
                                     << "";
}

// Owned by the form, of its class, closed, and linked as the screen links them.
void tst_DataComponents::component()
{
    QFETCH(QString, className);
    QFETCH(QString, shownThrough);
    // The search is limited to direct children, so finding the component also proves that the form
    // itself is its parent rather than some container inside it.
    QObject *component = form->findChild<QObject *>(
        QString::fromLatin1(QTest::currentDataTag()), Qt::FindDirectChildrenOnly);
    QVERIFY2(component, "not a component of the form");
    QCOMPARE(QString::fromLatin1(component->metaObject()->className()), className);
    // Each cast succeeds just for components of that class, so one body serves every row; a row
    // such as netPesqConsProd gets the lookup and the class check alone.
    if (auto *dataSet = qobject_cast<TDataSet *>(component))
        QVERIFY(!dataSet->Active());
    if (auto *query = qobject_cast<TADOIBQuery *>(component)) {
        QVERIFY(!query->Active());
        // A query without a data source reads as an empty name, which is what the rows of qryPrato
        // and qryProduto expect.
        QCOMPARE(query->DataSource() ? query->DataSource()->objectName() : QString(), shownThrough);
    }
    if (auto *source = qobject_cast<TDataSource *>(component)) {
        // Checked before the name is read, since a data source without a dataset would otherwise
        // be dereferenced as null.
        QVERIFY(source->DataSet());
        QCOMPARE(source->DataSet()->objectName(), shownThrough);
    }
}

// Turns each entry of the fields table into a test row. The name travels as data instead of a
// pointer, and fieldRow() finds the entry again.
void tst_DataComponents::persistentField_data()
{
    QTest::addColumn<QString>("rowName");
    for (const FieldRow &row : fields) {
        const QString name = QLatin1String(row.dataSet) + u'.' + QLatin1String(row.name);
        QTest::newRow(qPrintable(name)) << name;
    }
}

void tst_DataComponents::persistentField()
{
    QFETCH(QString, rowName);
    const FieldRow &row = *fieldRow(rowName);
    TField *field = form->*row.member;
    QVERIFY(field);
    // The field's object name is the component name and the field name run together:
    // "qryPrato.Query" loses ".Query" and with "CDPRATO" gives "qryPratoCDPRATO". The dataset's
    // own name keeps the suffix, as the next comparison shows.
    QString componentName = QLatin1String(row.dataSet);
    componentName.remove(QStringLiteral(".Query"));
    QCOMPARE(field->objectName(), componentName + QLatin1String(row.name));
    QCOMPARE(field->DataSet()->objectName(), QLatin1String(row.dataSet));
    QCOMPARE(field->FieldName(), QLatin1String(row.name));
    QCOMPARE(field->Index(), row.index);
    QCOMPARE(field->Size(), row.size);
    // Labels are read as UTF-8 because some hold accented letters, such as "Código"; the field
    // names are plain ASCII.
    QCOMPARE(
        field->DisplayLabel(), row.label ? QString::fromUtf8(row.label) : QLatin1String(row.name));
    QCOMPARE(field->DisplayWidth(), row.width > 0 ? row.width : row.size);
    QCOMPARE(field->Visible(), row.visible);
    QCOMPARE(field->Required(), row.required);
    QCOMPARE(field->ReadOnly(), row.readOnly);
    QCOMPARE(field->Origin(), QLatin1String(row.origin));
    QCOMPARE(field->EditMask(), QLatin1String(row.editMask));
    QCOMPARE(field->FixedChar(), row.fixedChar);
    QCOMPARE(field->Tag(), row.tag);
    QCOMPARE(field->ProviderFlags(), row.providerFlags);
    // Counts the table entries of the same dataset, so that a field added to the form without an
    // entry here fails too. For cdsServico the count is 6, and each of its six rows repeats the
    // check.
    int ofItsDataSet = 0;
    for (const FieldRow &other : fields)
        ofItsDataSet += qstrcmp(other.dataSet, row.dataSet) == 0 ? 1 : 0;
    QCOMPARE(field->DataSet()->Fields().size(), ofItsDataSet);
}

void tst_DataComponents::sqlIsTheSameForEveryDatabase_data()
{
    QTest::addColumn<QString>("query");
    QTest::newRow("qryPrato") << "qryPrato";
    QTest::newRow("qryFilialPesq") << "qryFilialPesq";
    QTest::newRow("qryPesqProduto") << "qryPesqProduto";
    QTest::newRow("qryGrupProduto") << "qryGrupProduto";
}

void tst_DataComponents::sqlIsTheSameForEveryDatabase()
{
    QFETCH(QString, query);
    auto *component = form->findChild<TADOIBQuery *>(query);
    const QStringList expected = sqlOf(qPrintable(query));
    // The query keeps one general text and three for particular databases. They must be equal line
    // for line, so a change to one has to be made in the other three and in sqlOf().
    QCOMPARE(component->SQL(), expected);
    QCOMPARE(component->SQL_ORACLE(), expected);
    QCOMPARE(component->SQL_MSSQL(), expected);
    QCOMPARE(component->SQL_IB(), expected);
}

void tst_DataComponents::declaredParameter_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<int>("type");
    const int text = QMetaType::QString;
    QTest::newRow("qryPrato P_CDFILIAL") << "qryPrato"
                                         << "P_CDFILIAL" << text;
    QTest::newRow("qryPrato P_CDPRATO") << "qryPrato"
                                        << "P_CDPRATO" << text;
    QTest::newRow("qryPrato P_TODOS") << "qryPrato"
                                      << "P_TODOS" << text;
    QTest::newRow("qryFilialPesq P_CDOPERADOR") << "qryFilialPesq"
                                                << "P_CDOPERADOR" << text;
    QTest::newRow("qryFilialPesq P_CDFILIAL") << "qryFilialPesq"
                                              << "P_CDFILIAL" << text;
    QTest::newRow("qryFilialPesq P_TCDFILIAL") << "qryFilialPesq"
                                               << "P_TCDFILIAL" << text;
    QTest::newRow("qryPesqProduto P_CDNVPRODUTO") << "qryPesqProduto"
                                                  << "P_CDNVPRODUTO" << int(QMetaType::Int);
    QTest::newRow("qryGrupProduto P_CDNVPRODUTO") << "qryGrupProduto"
                                                  << "P_CDNVPRODUTO" << int(QMetaType::Int);
}

// Declared with their type and no value: SQL null until a handler sets them.
void tst_DataComponents::declaredParameter()
{
    QFETCH(QString, query);
    QFETCH(QString, parameter);
    QFETCH(int, type);
    TParam &param = form->findChild<TADOIBQuery *>(query)->ParamByName(parameter);
    // A null QVariant can still carry a type, so the two checks don't contradict each other:
    // typeId() gives the declared type while IsNull() says that no value was set.
    QCOMPARE(param.Value().typeId(), type);
    QVERIFY(param.IsNull());
}

// Loads rows in the wrong order and reads them back through the dataset's index, by branch name
// first and service code second.
void tst_DataComponents::serviceRowsAreKeptInBranchAndCodeOrder()
{
    QCOMPARE(form->cdsServico->IndexFieldNames(), QStringLiteral("NOMEFILIAL;CDSERVFILI"));
    DataPacket packet;
    // The same six names, in the same order, as the cdsServico entries of the fields table.
    for (const char *column :
        { "IDMARCADO", "CDCHAVE", "CDFILIAL", "NOMEFILIAL", "CDSERVFILI", "NMSERVICO" })
        packet.columns.append({ QString::fromLatin1(column), DataPacket::ColumnType::String, 40 });
    // Given in the reverse of the expected order, so a dataset that merely kept the order of
    // arrival would fail. "Norte" sorts before "Sul", and within "Norte" code 00001 comes before
    // 00002, which gives the keys 000100001, 000100002 and 000200002.
    packet.rows = { { "N", "000200002", "0002", "Sul", "00002", "Jantar" },
        { "N", "000100002", "0001", "Norte", "00002", "Jantar" },
        { "N", "000100001", "0001", "Norte", "00001", "Almoço" } };
    form->cdsServico->SetData(packet);
    QStringList keys;
    for (form->cdsServico->First(); !form->cdsServico->Eof(); form->cdsServico->Next())
        keys << form->cdsServicoCDCHAVE->AsString();
    QCOMPARE(keys, (QStringList { "000100001", "000100002", "000200002" }));
}

// Checks the connection as the form leaves it before use: the server name is fixed, while host and
// port are still blank and nothing is connected.
void tst_DataComponents::connectionSettings()
{
    QCOMPARE(form->netPesqConsProd->ServerName(), QStringLiteral("KRD06300.rdmPesqConsProd"));
    QCOMPARE(form->netPesqConsProd->ThrowException(), false);
    QCOMPARE(form->netPesqConsProd->Host(), QString()); // set at each connection attempt
    QCOMPARE(form->netPesqConsProd->Port(), 0);
    QVERIFY(!form->netPesqConsProd->Connected());
}

void tst_DataComponents::queryRunsOnTheDemoData_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QString>("countSql"); // the rows it must give, counted independently
    const struct
    {
        const char *name;
        const char *query;
        QVariantMap params;
        const char *countSql;
    } cases[] = {
        { "dish lookup", "qryPrato",
            { { "P_CDFILIAL", "0001" }, { "P_CDPRATO", QVariant() }, { "P_TODOS", "T" } },
            "SELECT COUNT(*) FROM PRATO WHERE CDFILAUXPRAT = 'P' OR CDFILAUXPRAT = '0001'" },
        { "dish check", "qryPrato",
            { { "P_CDFILIAL", "0001" }, { "P_CDPRATO", "@firstDish" }, { "P_TODOS", QVariant() } },
            "SELECT 1" },
        { "branches of the operator", "qryFilialPesq",
            { { "P_CDOPERADOR", "SUPERV" }, { "P_CDFILIAL", QVariant() }, { "P_TCDFILIAL", "T" } },
            "SELECT COUNT(*) FROM FILIOPER WHERE CDOPERADOR = 'SUPERV'" },
        { "products of the last level", "qryPesqProduto", { { "P_CDNVPRODUTO", "@lastLevel" } },
            "SELECT COUNT(*) FROM PRODUTO WHERE CDNVPRODUTO = (SELECT MAX(CDNVPRODUTO) FROM "
            "PRODUTO)" },
        { "groups above the products", "qryGrupProduto", { { "P_CDNVPRODUTO", "@lastLevel" } },
            "SELECT COUNT(*) FROM PRODUTO WHERE CDNVPRODUTO < (SELECT MAX(CDNVPRODUTO) FROM "
            "PRODUTO)" },
    };
    for (const char *connection : { "form", "pg" }) {
        for (const auto &c : cases) {
            QTest::addRow(
                "%s %s", c.name, qstrcmp(connection, "pg") == 0 ? "on PostgreSQL" : "on SQLite")
                << QString::fromLatin1(connection) << QString::fromLatin1(c.query) << c.params
                << QString::fromLatin1(c.countSql);
        }
    }
}

// The texts run as they stand on both databases, with the parameters as the
// lookups and pickers set them, and give their rows in key order.
void tst_DataComponents::queryRunsOnTheDemoData()
{
    QFETCH(QString, connection);
    QFETCH(QString, query);
    QFETCH(QVariantMap, params);
    QFETCH(QString, countSql);
    if (connection == QLatin1String("pg") && !pg)
        QSKIP("no PostgreSQL server (KRD_TEST_PG_URL is empty)");
    // False returns the connection as it stands without trying to open it.
    const QSqlDatabase db = QSqlDatabase::database(connection, false);
    auto *component = form->findChild<TADOIBQuery *>(query);
    // Directs the query to the connection of this row; it has to happen before Open(), and the
    // placeholders below are resolved on the same connection.
    component->SetDatabase(db);
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        QVariant value = it.value();
        // Replaces a placeholder by a value from the database under test. The level is converted
        // with toInt() because P_CDNVPRODUTO is declared as an integer; other values, nulls
        // included, pass through unchanged.
        if (value == QVariant(QStringLiteral("@firstDish")))
            value = scalar(
                db, QStringLiteral("SELECT MIN(CDPRATO) FROM PRATO WHERE CDFILAUXPRAT = 'P'"));
        else if (value == QVariant(QStringLiteral("@lastLevel")))
            value = scalar(db, QStringLiteral("SELECT MAX(CDNVPRODUTO) FROM PRODUTO")).toInt();
        component->ParamByName(it.key()).SetValue(value);
    }

    component->Open();

    const int expected = scalar(db, countSql).toInt();
    // Guards the checks below: with no rows the loop would not run and the order would go
    // untested. A count statement that failed also ends here, as 0.
    QVERIFY(expected > 0);
    QCOMPARE(component->Query()->RecordCount(), expected);
    // The column each query sorts by: qryPesqProduto orders by CDARVPROD, its second field, and
    // the other two by their first.
    TField *key = component->Query()->Fields().at(query == QLatin1String("qryPesqProduto") ? 1 : 0);
    QString previous;
    for (component->Query()->First(); !component->Query()->Eof(); component->Query()->Next()) {
        QVERIFY(!key->AsString().isEmpty());
        // The comparison is strict, so a repeated key fails as well as a misplaced one. The first
        // row passes because previous starts empty and an empty string sorts before any key that
        // is not.
        QVERIFY2(previous < key->AsString(),
            qPrintable(previous + QStringLiteral(" before ") + key->AsString()));
        previous = key->AsString();
    }
}

QTEST_MAIN(tst_DataComponents)
#include "tst_DataComponents.moc"
