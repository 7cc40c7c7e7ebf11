// The form's queries, client datasets, data sources and their persistent
// fields, and its connection to the remote data module.

#include "contract/RemoteMethods.h"
#include "form/TfrmPesqConsProd.h"
#include "platform/data/TADOIBQuery.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "services/vrx/SessionServices.h"
#include "services/vrx/TBtnPesquisa.h"
#include "services/vrx/TNetConnection.h"

#include <QMetaType>
#include <stdexcept>

namespace {

// The settings of one persistent string field; unset members keep the field's defaults.
struct FieldSpec
{
    // The column name, which also ends the field's object name. Callers fill this struct with
    // designated initializers, which must follow the order of declaration, so moving a member
    // breaks the calls below.
    const char *name;
    int size;
    // Read as UTF-8, because labels carry accents, while the other texts here are read as Latin-1.
    // Null leaves the label alone; a single blank counts as a label and gives an empty-looking
    // heading.
    const char *label = nullptr;
    // Zero means not given; addField passes on only widths above zero.
    int width = 0;
    bool hidden = false;
    bool required = false;
    bool readOnly = false;
    const char *origin = nullptr;
    const char *editMask = nullptr;
    bool fixedChar = false;
    int tag = 0;
    // Clears the field's provider flags altogether; when false, the flags are not touched.
    bool noProviderFlags = false;
};

// Adds the field at the end of the dataset's fields, named as the form names
// it: the dataset's name followed by the field's.
TField *addField(TDataSet *dataSet, const QString &dataSetName, const FieldSpec &row)
{
    const QString fieldName = QString::fromLatin1(row.name);
    // Fields are appended, so the order of the addField calls is the order of the fields in the
    // dataset.
    TField *field = dataSet->AddField(fieldName, row.size);
    // For example "cdsGrupFili" and "CDGRUPFILI" give "cdsGrupFiliCDGRUPFILI", the name of the
    // form's member that holds the field.
    field->setObjectName(dataSetName + fieldName);
    if (row.label)
        field->SetDisplayLabel(QString::fromUtf8(row.label));
    if (row.width > 0)
        field->SetDisplayWidth(row.width);
    // From here the yes/no settings and the tag are written for every field, given or not, whereas
    // label, width, origin and mask are written only when given.
    field->SetVisible(!row.hidden);
    field->SetRequired(row.required);
    field->SetReadOnly(row.readOnly);
    if (row.origin)
        field->SetOrigin(QString::fromLatin1(row.origin));
    if (row.editMask)
        field->SetEditMask(QString::fromLatin1(row.editMask));
    field->SetFixedChar(row.fixedChar);
    field->SetTag(row.tag);
    if (row.noProviderFlags)
        field->SetProviderFlags(0);
    return field;
}

// The host data module's connection; without a session, the default connection.
QSqlDatabase hostDatabase()
{
    // Having no session is an ordinary case here, reported as a logic_error; exceptions of other
    // kinds still reach the caller.
    try {
        return SessionServices::current().database();
    } catch (const std::logic_error &) {
        // A default-constructed QSqlDatabase is not valid, and makeQuery tests for exactly that.
        return QSqlDatabase();
    }
}

// A query whose SQL text is the same for every kind of database.
TADOIBQuery *makeQuery(QObject *owner, const char *name, const QStringList &sql)
{
    auto *query = new TADOIBQuery(owner);
    query->setObjectName(QLatin1String(name));
    const QSqlDatabase db = hostDatabase();
    // Without a valid connection the query keeps whatever it uses by default, so the form can be
    // built with no session.
    if (db.isValid())
        query->SetDatabase(db);
    // The general text and the three per-database texts receive the same list. SQL added here must
    // therefore be accepted by all of these databases; a query that needs a dialect of its own has
    // to set its texts separately.
    query->SQL() = sql;
    query->SQL_ORACLE() = sql;
    query->SQL_MSSQL() = sql;
    query->SQL_IB() = sql;
    return query;
}

// A parameter of the query's text, declared with its type and no value yet.
void declareParam(TADOIBQuery *query, const char *name, QMetaType type)
{
    // A QVariant built from a type alone is null but still knows its type. The name must match a
    // :NAME in the query text, without the colon.
    query->ParamByName(QLatin1String(name)).SetValue(QVariant(type));
}

const QMetaType stringParam = QMetaType::fromType<QString>();
const QMetaType integerParam = QMetaType::fromType<int>();

// Creates an empty dataset; its fields are added afterwards with addField. The name given here
// must equal the prefix passed to addField, or the field names no longer match their dataset.
TClientDataSet *makeClientDataSet(QObject *owner, const char *name)
{
    auto *dataSet = new TClientDataSet(owner);
    dataSet->setObjectName(QLatin1String(name));
    return dataSet;
}

TDataSource *makeDataSource(QObject *owner, const char *name)
{
    auto *source = new TDataSource(owner);
    source->setObjectName(QLatin1String(name));
    return source;
}

} // namespace

void TfrmPesqConsProd::buildDataComponents()
{
    const QString grupFili = QStringLiteral("cdsGrupFili");
    cdsGrupFili = makeClientDataSet(this, "cdsGrupFili");
    cdsGrupFiliCDGRUPFILI = addField(cdsGrupFili, grupFili,
        { .name = "CDGRUPFILI", .size = 10, .label = "Código", .width = 12 });
    cdsGrupFiliNMGRUPFILI
        = addField(cdsGrupFili, grupFili, { .name = "NMGRUPFILI", .size = 40, .label = "Nome" });

    qryPrato = makeQuery(this, "qryPrato",
        {
            QStringLiteral("SELECT"),
            QStringLiteral("   CDPRATO,"),
            QStringLiteral("   NMPRATO"),
            QStringLiteral("FROM"),
            QStringLiteral("   PRATO"),
            QStringLiteral("WHERE"),
            QStringLiteral("   CDFILAUXPRAT IN ('P', :P_CDFILIAL) AND"),
            QStringLiteral("   (CDPRATO = :P_CDPRATO OR :P_TODOS = 'T')"),
            QStringLiteral("ORDER BY"),
            QStringLiteral("   CDPRATO"),
        });
    declareParam(qryPrato, "P_CDFILIAL", stringParam);
    declareParam(qryPrato, "P_CDPRATO", stringParam);
    declareParam(qryPrato, "P_TODOS", stringParam);
    const QString prato = QStringLiteral("qryPrato");
    qryPratoCDPRATO = addField(qryPrato->Query(), prato,
        { .name = "CDPRATO", .size = 10, .label = "Prato", .width = 15, .required = true });
    qryPratoNMPRATO
        = addField(qryPrato->Query(), prato, { .name = "NMPRATO", .size = 40, .label = "Nome" });

    qryFilialPesq = makeQuery(this, "qryFilialPesq",
        {
            QStringLiteral("SELECT"),
            QStringLiteral("   F.CDFILIAL,"),
            QStringLiteral("   F.NMFILIAL"),
            QStringLiteral("FROM"),
            QStringLiteral("   FILIAL F,"),
            QStringLiteral("   FILIOPER FO"),
            QStringLiteral("WHERE"),
            QStringLiteral("   (FO.CDOPERADOR = :P_CDOPERADOR) AND"),
            QStringLiteral("   (F.CDFILIAL    = :P_CDFILIAL OR :P_TCDFILIAL = 'T') AND"),
            QStringLiteral("   (F.CDFILIAL    = FO.CDFILIAL)"),
            QStringLiteral("ORDER BY"),
            QStringLiteral("   F.CDFILIAL"),
        });
    declareParam(qryFilialPesq, "P_CDOPERADOR", stringParam);
    declareParam(qryFilialPesq, "P_CDFILIAL", stringParam);
    declareParam(qryFilialPesq, "P_TCDFILIAL", stringParam);
    const QString filialPesq = QStringLiteral("qryFilialPesq");
    qryFilialPesqCDFILIAL = addField(qryFilialPesq->Query(), filialPesq,
        { .name = "CDFILIAL",
            .size = 4,
            .label = "Código",
            .width = 6,
            .origin = "FILIAL.CDFILIAL",
            .editMask = ">aaaa;0; " });
    qryFilialPesqNMFILIAL = addField(qryFilialPesq->Query(), filialPesq,
        { .name = "NMFILIAL", .size = 30, .label = "Nome", .origin = "FILIAL.NMFILIAL" });

    const QString filiGrup = QStringLiteral("cdsFiliGrup");
    cdsFiliGrup = makeClientDataSet(this, "cdsFiliGrup");
    cdsFiliGrupIDMARCADO = addField(cdsFiliGrup, filiGrup,
        { .name = "IDMARCADO",
            .size = 1,
            .label = " ",
            .width = 3,
            .fixedChar = true,
            .noProviderFlags = true });
    cdsFiliGrupCDFILIAL = addField(cdsFiliGrup, filiGrup,
        { .name = "CDFILIAL", .size = 4, .label = "Código", .width = 6, .noProviderFlags = true });
    cdsFiliGrupNMFILIAL = addField(cdsFiliGrup, filiGrup,
        { .name = "NMFILIAL", .size = 30, .label = "Nome", .noProviderFlags = true });
    cdsFiliGrupIDCNTRRESC = addField(cdsFiliGrup, filiGrup,
        { .name = "IDCNTRRESC", .size = 1, .hidden = true, .noProviderFlags = true });

    const QString servico = QStringLiteral("cdsServico");
    cdsServico = makeClientDataSet(this, "cdsServico");
    cdsServicoIDMARCADO = addField(cdsServico, servico,
        { .name = "IDMARCADO",
            .size = 1,
            .label = " ",
            .width = 3,
            .tag = 99,
            .noProviderFlags = true });
    cdsServicoCDCHAVE = addField(cdsServico, servico,
        { .name = "CDCHAVE", .size = 9, .hidden = true, .noProviderFlags = true });
    cdsServicoCDFILIAL = addField(cdsServico, servico,
        { .name = "CDFILIAL", .size = 4, .hidden = true, .noProviderFlags = true });
    cdsServicoNOMEFILIAL = addField(cdsServico, servico,
        { .name = "NOMEFILIAL",
            .size = 30,
            .label = "Filial",
            .width = 25,
            .readOnly = true,
            .noProviderFlags = true });
    cdsServicoCDSERVFILI = addField(cdsServico, servico,
        { .name = "CDSERVFILI",
            .size = 5,
            .label = "Código",
            .width = 8,
            .readOnly = true,
            .noProviderFlags = true });
    cdsServicoNMSERVICO = addField(cdsServico, servico,
        { .name = "NMSERVICO",
            .size = 40,
            .label = "Nome",
            .width = 25,
            .readOnly = true,
            .noProviderFlags = true });
    cdsServico->SetIndexFieldNames(QStringLiteral("NOMEFILIAL;CDSERVFILI"));

    qryPesqProduto = makeQuery(this, "qryPesqProduto",
        {
            QStringLiteral("SELECT P.CDPRODUTO, P.CDARVPROD,"),
            QStringLiteral("       P.NMPRODUTO, P.CDNVPRODUTO, P.SGUNIDADE"),
            QStringLiteral("  FROM PRODUTO P"),
            QStringLiteral(" WHERE (P.CDNVPRODUTO = :P_CDNVPRODUTO)"),
            QStringLiteral("ORDER BY P.CDARVPROD"),
        });
    declareParam(qryPesqProduto, "P_CDNVPRODUTO", integerParam);
    const QString pesqProduto = QStringLiteral("qryPesqProduto");
    qryPesqProdutoCDPRODUTO = addField(qryPesqProduto->Query(), pesqProduto,
        { .name = "CDPRODUTO", .size = 10, .hidden = true, .required = true });
    qryPesqProdutoCDARVPROD = addField(qryPesqProduto->Query(), pesqProduto,
        { .name = "CDARVPROD", .size = 20, .label = "Código" });
    qryPesqProdutoNMPRODUTO = addField(
        qryPesqProduto->Query(), pesqProduto, { .name = "NMPRODUTO", .size = 50, .label = "Nome" });
    qryPesqProdutoCDNVPRODUTO = addField(
        qryPesqProduto->Query(), pesqProduto, { .name = "CDNVPRODUTO", .size = 1, .hidden = true });
    // The unit the product is planned in, a column of the product picker.
    qryPesqProdutoSGUNIDADE = addField(qryPesqProduto->Query(), pesqProduto,
        { .name = "SGUNIDADE", .size = 3, .label = "Unidade", .width = 7 });

    // The groups and subgroups above the products, the product picker's tree.
    qryGrupProduto = makeQuery(this, "qryGrupProduto",
        {
            QStringLiteral("SELECT P.CDARVPROD, P.NMPRODUTO"),
            QStringLiteral("  FROM PRODUTO P"),
            QStringLiteral(" WHERE (P.CDNVPRODUTO < :P_CDNVPRODUTO)"),
            QStringLiteral("ORDER BY P.CDARVPROD"),
        });
    declareParam(qryGrupProduto, "P_CDNVPRODUTO", integerParam);
    const QString grupProduto = QStringLiteral("qryGrupProduto");
    addField(qryGrupProduto->Query(), grupProduto, { .name = "CDARVPROD", .size = 20 });
    addField(qryGrupProduto->Query(), grupProduto, { .name = "NMPRODUTO", .size = 50 });

    // Never opened: its code field carries the product code's edit mask.
    qryProduto = makeQuery(this, "qryProduto",
        {
            QStringLiteral("SELECT P.CDPRODUTO, P.CDARVPROD,"),
            QStringLiteral("       P.NMPRODUTO, P.CDNVPRODUTO"),
            QStringLiteral("  FROM PRODUTO P"),
            QStringLiteral("ORDER BY P.CDARVPROD"),
        });
    const QString produto = QStringLiteral("qryProduto");
    qryProdutoCDPRODUTO
        = addField(qryProduto->Query(), produto, { .name = "CDPRODUTO", .size = 10 });
    qryProdutoCDARVPROD
        = addField(qryProduto->Query(), produto, { .name = "CDARVPROD", .size = 20 });
    qryProdutoNMPRODUTO
        = addField(qryProduto->Query(), produto, { .name = "NMPRODUTO", .size = 50 });
    qryProdutoCDNVPRODUTO
        = addField(qryProduto->Query(), produto, { .name = "CDNVPRODUTO", .size = 1 });

    dtsGrupFili__ = makeDataSource(this, "dtsGrupFili__");
    dtsGrupFili__->SetDataSet(cdsGrupFili);
    dtsPrato__ = makeDataSource(this, "dtsPrato__");
    dtsPrato__->SetDataSet(qryPrato->Query());
    dtsFilialPesq__ = makeDataSource(this, "dtsFilialPesq__");
    qryFilialPesq->SetDataSource(dtsFilialPesq__);
    dtsServico__ = makeDataSource(this, "dtsServico__");
    dtsServico__->SetDataSet(cdsServico);
    dtsPesqProduto__ = makeDataSource(this, "dtsPesqProduto__");
    qryPesqProduto->SetDataSource(dtsPesqProduto__);

    btpGrupo->SetDataSource(dtsGrupFili__);
    BtnPratoIni->SetDataSource(dtsPrato__);
    BtnPratoFin->SetDataSource(dtsPrato__);

    netPesqConsProd = new TNetConnection(this);
    netPesqConsProd->setObjectName(QStringLiteral("netPesqConsProd"));
    netPesqConsProd->SetServerName(QLatin1String(PesqConsProdContract::moduleName));
    netPesqConsProd->SetThrowException(false);
}
