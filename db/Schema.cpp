#include "db/Schema.h"

namespace {

// Reference data: branches, operators, services, products, dishes, recipes,
// menus and the consumption norms; the plan work tables and the counters.
QStringList coreTables()
{
    return {
        QStringLiteral("CREATE TABLE SCHEMAVERSAO ("
                       " NRVERSAO INTEGER NOT NULL PRIMARY KEY,"
                       " DSVERSAO VARCHAR(100) NOT NULL,"
                       " DTAPLICACAO TIMESTAMP NOT NULL)"),
        QStringLiteral("CREATE TABLE PARAMGERAL ("
                       " CDPARAM VARCHAR(40) NOT NULL PRIMARY KEY,"
                       " DSVALOR VARCHAR(200))"),
        QStringLiteral(
            "CREATE TABLE FILIAL ("
            " CDFILIAL VARCHAR(4) NOT NULL PRIMARY KEY,"
            " NMFILIAL VARCHAR(30) NOT NULL,"
            " IDCNTRRESC VARCHAR(1) NOT NULL DEFAULT 'N' CHECK (IDCNTRRESC IN ('S', 'N')),"
            " DTPROCESSO DATE NOT NULL)"),
        QStringLiteral("CREATE TABLE OPERADOR ("
                       " CDOPERADOR VARCHAR(10) NOT NULL PRIMARY KEY,"
                       " NMOPERADOR VARCHAR(40) NOT NULL,"
                       " DSSENHAHASH VARCHAR(200) NOT NULL)"),
        QStringLiteral("CREATE TABLE FILIOPER ("
                       " CDOPERADOR VARCHAR(10) NOT NULL REFERENCES OPERADOR (CDOPERADOR),"
                       " CDFILIAL VARCHAR(4) NOT NULL REFERENCES FILIAL (CDFILIAL),"
                       " PRIMARY KEY (CDOPERADOR, CDFILIAL))"),
        QStringLiteral("CREATE INDEX FILIOPER_FILIAL ON FILIOPER (CDFILIAL)"),
        QStringLiteral("CREATE TABLE GRUPFILI ("
                       " CDGRUPFILI VARCHAR(10) NOT NULL PRIMARY KEY,"
                       " NMGRUPFILI VARCHAR(40) NOT NULL)"),
        QStringLiteral("CREATE TABLE GRUPFILIITEM ("
                       " CDGRUPFILI VARCHAR(10) NOT NULL REFERENCES GRUPFILI (CDGRUPFILI),"
                       " CDFILIAL VARCHAR(4) NOT NULL REFERENCES FILIAL (CDFILIAL),"
                       " PRIMARY KEY (CDGRUPFILI, CDFILIAL))"),
        QStringLiteral("CREATE INDEX GRUPFILIITEM_FILIAL ON GRUPFILIITEM (CDFILIAL)"),
        QStringLiteral("CREATE TABLE SERVICO ("
                       " CDFILIAL VARCHAR(4) NOT NULL REFERENCES FILIAL (CDFILIAL),"
                       " CDSERVFILI VARCHAR(5) NOT NULL,"
                       " NMSERVICO VARCHAR(40) NOT NULL,"
                       " PRIMARY KEY (CDFILIAL, CDSERVFILI))"),
        QStringLiteral("CREATE TABLE PRODUTO ("
                       " CDPRODUTO VARCHAR(10) NOT NULL PRIMARY KEY,"
                       " CDARVPROD VARCHAR(20) NOT NULL UNIQUE,"
                       " NMPRODUTO VARCHAR(50) NOT NULL,"
                       " CDNVPRODUTO INTEGER NOT NULL,"
                       " SGUNIDADE VARCHAR(3))"),
        QStringLiteral("CREATE INDEX PRODUTO_NIVEL ON PRODUTO (CDNVPRODUTO, CDARVPROD)"),
        QStringLiteral("CREATE TABLE PRATO ("
                       " CDPRATO VARCHAR(10) NOT NULL PRIMARY KEY,"
                       " NMPRATO VARCHAR(40) NOT NULL,"
                       " CDFILAUXPRAT VARCHAR(4) NOT NULL)"),
        QStringLiteral("CREATE INDEX PRATO_FILAUXPRAT ON PRATO (CDFILAUXPRAT, CDPRATO)"),
        QStringLiteral("CREATE TABLE FICHATEC ("
                       " CDPRATO VARCHAR(10) NOT NULL REFERENCES PRATO (CDPRATO),"
                       " CDPRODUTO VARCHAR(10) NOT NULL REFERENCES PRODUTO (CDPRODUTO),"
                       " QTPORCAO NUMERIC(15, 4) NOT NULL,"
                       " PRIMARY KEY (CDPRATO, CDPRODUTO))"),
        QStringLiteral(
            "CREATE TABLE CARDAPIO ("
            " CDFILIAL VARCHAR(4) NOT NULL,"
            " CDSERVFILI VARCHAR(5) NOT NULL,"
            " DTCARDAPIO DATE NOT NULL,"
            " CDPRATO VARCHAR(10) NOT NULL REFERENCES PRATO (CDPRATO),"
            " QTREFEICAO INTEGER NOT NULL,"
            " PRIMARY KEY (CDFILIAL, CDSERVFILI, DTCARDAPIO, CDPRATO),"
            " FOREIGN KEY (CDFILIAL, CDSERVFILI) REFERENCES SERVICO (CDFILIAL, CDSERVFILI))"),
        QStringLiteral(
            "CREATE TABLE PREVREFEICAO ("
            " CDFILIAL VARCHAR(4) NOT NULL,"
            " CDSERVFILI VARCHAR(5) NOT NULL,"
            " DTREFEICAO DATE NOT NULL,"
            " QTREFEICAO INTEGER NOT NULL,"
            " PRIMARY KEY (CDFILIAL, CDSERVFILI, DTREFEICAO),"
            " FOREIGN KEY (CDFILIAL, CDSERVFILI) REFERENCES SERVICO (CDFILIAL, CDSERVFILI))"),
        QStringLiteral(
            "CREATE TABLE PERCAPITA ("
            " CDFILIAL VARCHAR(4) NOT NULL,"
            " CDSERVFILI VARCHAR(5) NOT NULL,"
            " CDPRODUTO VARCHAR(10) NOT NULL REFERENCES PRODUTO (CDPRODUTO),"
            " QTPERCAPITA NUMERIC(15, 4) NOT NULL,"
            " PRIMARY KEY (CDFILIAL, CDSERVFILI, CDPRODUTO),"
            " FOREIGN KEY (CDFILIAL, CDSERVFILI) REFERENCES SERVICO (CDFILIAL, CDSERVFILI))"),
        QStringLiteral(
            "CREATE TABLE CONSFIXO ("
            " CDFILIAL VARCHAR(4) NOT NULL,"
            " CDSERVFILI VARCHAR(5) NOT NULL,"
            " CDPRODUTO VARCHAR(10) NOT NULL REFERENCES PRODUTO (CDPRODUTO),"
            " QTDIARIA NUMERIC(15, 4) NOT NULL,"
            " PRIMARY KEY (CDFILIAL, CDSERVFILI, CDPRODUTO),"
            " FOREIGN KEY (CDFILIAL, CDSERVFILI) REFERENCES SERVICO (CDFILIAL, CDSERVFILI))"),
    };
}

// Work tables that the application server fills and empties: plan headers
// and rows, product lists, login sessions, and the number counters. The rows
// carry no foreign keys so that writing a plan costs only the rows themselves.
QStringList serverTables()
{
    return {
        QStringLiteral("CREATE TABLE CONTADOR ("
                       " NMCONTADOR VARCHAR(30) NOT NULL PRIMARY KEY,"
                       " NRULTIMO INTEGER NOT NULL)"),
        QStringLiteral("INSERT INTO CONTADOR (NMCONTADOR, NRULTIMO) VALUES ('NRCONSPLAN', 0)"),
        QStringLiteral("INSERT INTO CONTADOR (NMCONTADOR, NRULTIMO) VALUES ('NRLISTAPROD', 0)"),
        QStringLiteral("CREATE TABLE CONSPLANCAB ("
                       " NRCONSPLAN INTEGER NOT NULL PRIMARY KEY,"
                       " CDOPERADOR VARCHAR(10) NOT NULL,"
                       " DTCRIACAO TIMESTAMP NOT NULL,"
                       " DTINICIAL DATE,"
                       " DTFINAL DATE,"
                       " CDTIPOCONS VARCHAR(3),"
                       " NRLISTAPROD INTEGER,"
                       " DSARGUMENTOS TEXT)"),
        QStringLiteral("CREATE INDEX CONSPLANCAB_CRIACAO ON CONSPLANCAB (DTCRIACAO)"),
        QStringLiteral("CREATE TABLE CONSPLAN ("
                       " NRCONSPLAN INTEGER NOT NULL,"
                       " CDFILIAL VARCHAR(4) NOT NULL,"
                       " IDTIPOCONS VARCHAR(1) NOT NULL CHECK (IDTIPOCONS IN ('C', 'P', 'F')),"
                       " CDPRATO VARCHAR(10) NOT NULL,"
                       " CDPRODUTO VARCHAR(10) NOT NULL,"
                       " QTCONSUMO NUMERIC(15, 4) NOT NULL,"
                       " PRIMARY KEY (NRCONSPLAN, CDFILIAL, IDTIPOCONS, CDPRATO, CDPRODUTO))"),
        QStringLiteral("CREATE TABLE LISTAPRODCAB ("
                       " NRLISTAPROD INTEGER NOT NULL PRIMARY KEY,"
                       " CDOPERADOR VARCHAR(10) NOT NULL,"
                       " DTCRIACAO TIMESTAMP NOT NULL)"),
        QStringLiteral("CREATE INDEX LISTAPRODCAB_CRIACAO ON LISTAPRODCAB (DTCRIACAO)"),
        QStringLiteral("CREATE TABLE LISTAPROD ("
                       " NRLISTAPROD INTEGER NOT NULL,"
                       " CDPRODUTO VARCHAR(10) NOT NULL,"
                       " PRIMARY KEY (NRLISTAPROD, CDPRODUTO))"),
        QStringLiteral("CREATE TABLE SESSAOSERV ("
                       " CDTOKENHASH VARCHAR(64) NOT NULL PRIMARY KEY,"
                       " CDOPERADOR VARCHAR(10) NOT NULL,"
                       " DTCRIACAO TIMESTAMP NOT NULL,"
                       " DTULTIMOUSO TIMESTAMP NOT NULL)"),
        QStringLiteral("CREATE INDEX SESSAOSERV_ULTIMOUSO ON SESSAOSERV (DTULTIMOUSO)"),
    };
}

QStringList storedReportTables()
{
    return {
        QStringLiteral("CREATE TABLE RELATORIO ("
                       " CDRELATORIO INTEGER NOT NULL PRIMARY KEY,"
                       " CDCODREL VARCHAR(10) NOT NULL,"
                       " NMRELATORIO VARCHAR(80) NOT NULL,"
                       " DSDEFINICAO TEXT NOT NULL,"
                       " DTALTERACAO TIMESTAMP NOT NULL)"),
        QStringLiteral("CREATE INDEX RELATORIO_CODREL ON RELATORIO (CDCODREL, NMRELATORIO)"),
    };
}

// Stored reports numbered per code and name (1, 2, 3...) in the order they
// were saved, with the operator who saved each (unknown for older rows).
QStringList numberedReportVersions()
{
    return {
        QStringLiteral("ALTER TABLE RELATORIO ADD COLUMN NRVERSAO INTEGER"),
        QStringLiteral("ALTER TABLE RELATORIO ADD COLUMN CDOPERADOR VARCHAR(10)"),
        QStringLiteral("UPDATE RELATORIO SET NRVERSAO = (SELECT COUNT(*) FROM RELATORIO OLDER"
                       " WHERE OLDER.CDCODREL = RELATORIO.CDCODREL"
                       " AND OLDER.NMRELATORIO = RELATORIO.NMRELATORIO"
                       " AND (OLDER.DTALTERACAO < RELATORIO.DTALTERACAO"
                       " OR (OLDER.DTALTERACAO = RELATORIO.DTALTERACAO"
                       " AND OLDER.CDRELATORIO <= RELATORIO.CDRELATORIO)))"),
        QStringLiteral("CREATE UNIQUE INDEX RELATORIO_VERSAO"
                       " ON RELATORIO (CDCODREL, NMRELATORIO, NRVERSAO)"),
    };
}

// CONSPLAN without its five-column primary key: the server writes each
// plan's rows once, unique by construction, and everything reads them by plan
// number (the reports, the deletions); maintaining the wide key cost more
// than writing the rows themselves. The kind is checked with comparisons:
// SQLite evaluates "IN" with three constants through a temporary table for
// every row it inserts.
QStringList planRowsByPlanNumber()
{
    const QString columns
        = QStringLiteral("NRCONSPLAN, CDFILIAL, IDTIPOCONS, CDPRATO, CDPRODUTO, QTCONSUMO");
    return {
        QStringLiteral("CREATE TABLE CONSPLAN_V3 ("
                       " NRCONSPLAN INTEGER NOT NULL,"
                       " CDFILIAL VARCHAR(4) NOT NULL,"
                       " IDTIPOCONS VARCHAR(1) NOT NULL"
                       " CHECK (IDTIPOCONS = 'C' OR IDTIPOCONS = 'P' OR IDTIPOCONS = 'F'),"
                       " CDPRATO VARCHAR(10) NOT NULL,"
                       " CDPRODUTO VARCHAR(10) NOT NULL,"
                       " QTCONSUMO NUMERIC(15, 4) NOT NULL)"),
        QStringLiteral("INSERT INTO CONSPLAN_V3 (%1) SELECT %1 FROM CONSPLAN").arg(columns),
        QStringLiteral("DROP TABLE CONSPLAN"),
        QStringLiteral("ALTER TABLE CONSPLAN_V3 RENAME TO CONSPLAN"),
        QStringLiteral("CREATE INDEX CONSPLAN_PLANO ON CONSPLAN (NRCONSPLAN)"),
    };
}

// What the stored reports read of a plan, written by the server with its rows:
//  - CONSPLAN.NRLINHA, each row's place in the reports' code order (branch,
//    kind "C", "P", "F", dish, product tree code), so that a report reads a
//    plan in that order straight from the index instead of sorting it;
//  - CONSPLANPROD, the plan summed over branches: one row per product, kind
//    and dish (blank for "P" and "F"), with the product's group (the level-1
//    product whose tree code is the product's first level) resolved by key.
// Rows written before this version keep NRLINHA 0.
QStringList reportSummaries()
{
    return {
        QStringLiteral("ALTER TABLE CONSPLAN ADD COLUMN NRLINHA INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("DROP INDEX CONSPLAN_PLANO"),
        QStringLiteral("CREATE INDEX CONSPLAN_LINHA ON CONSPLAN (NRCONSPLAN, NRLINHA)"),
        QStringLiteral("CREATE TABLE CONSPLANPROD ("
                       " NRCONSPLAN INTEGER NOT NULL,"
                       " CDPRODUTO VARCHAR(10) NOT NULL,"
                       " CDPRODGRUPO VARCHAR(10) NOT NULL,"
                       " IDTIPOCONS VARCHAR(1) NOT NULL"
                       " CHECK (IDTIPOCONS = 'C' OR IDTIPOCONS = 'P' OR IDTIPOCONS = 'F'),"
                       " CDPRATO VARCHAR(10) NOT NULL,"
                       " QTCONSUMO NUMERIC(15, 4) NOT NULL)"),
        QStringLiteral("CREATE INDEX CONSPLANPROD_PLANO ON CONSPLANPROD (NRCONSPLAN)"),
    };
}

// Each plan row's place in the reports' alphabetical order (branch name,
// branch code, kind, dish name, dish code, product name, product tree code;
// names in pt-BR order), by its NRLINHA: written by the server in that order
// with the plan, so that a report reads the plan alphabetically from this
// key instead of sorting every row. Plans written before this version have
// none. SQLite keeps the table in its key alone (`tableOptions` " WITHOUT
// ROWID"), which halves what a plan's write costs there.
QStringList alphabeticalPlanOrder(const QString &tableOptions, const QString &table)
{
    return {
        QStringLiteral("CREATE TABLE %1 ("
                       " NRCONSPLAN INTEGER NOT NULL,"
                       " NRLINHAALFA INTEGER NOT NULL,"
                       " NRLINHA INTEGER NOT NULL,"
                       " PRIMARY KEY (NRCONSPLAN, NRLINHAALFA))")
                .arg(table)
            + tableOptions,
    };
}

// Failed logins per key ("operador:CODE" or "endereco:ADDRESS"), shared by
// every server on the database: no attempt is checked before DTLIBERACAO,
// and IDBLOQUEIO 'S' marks a lock rather than a wait.
QStringList loginFailureTable()
{
    return {
        QStringLiteral("CREATE TABLE LOGINFALHA ("
                       " DSCHAVE VARCHAR(80) NOT NULL PRIMARY KEY,"
                       " NRFALHAS INTEGER NOT NULL,"
                       " DTULTIMA TIMESTAMP NOT NULL,"
                       " DTLIBERACAO TIMESTAMP NOT NULL,"
                       " IDBLOQUEIO VARCHAR(1) NOT NULL)"),
    };
}

// The consumption plans asked for with a request id, shared by every server
// on the database: keyed by the session (CDTOKENHASH as in SESSAOSERV) and
// the caller's request id. IDSITUACAO 'E' runs on server DSSERVIDOR (its
// PostgreSQL backend NRBACKEND, 0 on SQLite), which refreshes DTVIVO while it
// runs; 'F' finished with plan NRCONSPLAN and list NRLISTAPROD; 'C' cancelled
// (also a cancel that came before its call, DSSERVIDOR empty). TURNOSERV
// holds the turns that one server at a time takes, such as the purge's, each
// until DTVALIDADE.
QStringList sharedRequestTables()
{
    return {
        QStringLiteral("CREATE TABLE REQUISICAOSERV ("
                       " CDTOKENHASH VARCHAR(64) NOT NULL,"
                       " IDREQUISICAO VARCHAR(64) NOT NULL,"
                       " IDSITUACAO VARCHAR(1) NOT NULL"
                       " CHECK (IDSITUACAO = 'E' OR IDSITUACAO = 'F' OR IDSITUACAO = 'C'),"
                       " DSSERVIDOR VARCHAR(80) NOT NULL,"
                       " NRBACKEND INTEGER NOT NULL,"
                       " NRCONSPLAN INTEGER,"
                       " NRLISTAPROD INTEGER,"
                       " DTCRIACAO TIMESTAMP NOT NULL,"
                       " DTVIVO TIMESTAMP NOT NULL,"
                       " PRIMARY KEY (CDTOKENHASH, IDREQUISICAO))"),
        QStringLiteral("CREATE INDEX REQUISICAOSERV_CRIACAO ON REQUISICAOSERV (DTCRIACAO)"),
        QStringLiteral("CREATE TABLE TURNOSERV ("
                       " CDTURNO VARCHAR(20) NOT NULL PRIMARY KEY,"
                       " DSSERVIDOR VARCHAR(80) NOT NULL,"
                       " DTVALIDADE TIMESTAMP NOT NULL)"),
    };
}

// The plan by service, written by the server with the plan's rows for the
// reports by service: one row per branch, service (CDSERVFILI of the branch),
// kind and product, dishes and days summed, numbered by NRLINHA in the
// reports' code order (branch, service, kind "C", "P", "F", product tree
// code). CONSPLAN keeps its grain: the reports by dish read it as before.
QStringList serviceSummary()
{
    return {
        QStringLiteral("CREATE TABLE CONSPLANSERV ("
                       " NRCONSPLAN INTEGER NOT NULL,"
                       " NRLINHA INTEGER NOT NULL,"
                       " CDFILIAL VARCHAR(4) NOT NULL,"
                       " CDSERVFILI VARCHAR(5) NOT NULL,"
                       " IDTIPOCONS VARCHAR(1) NOT NULL"
                       " CHECK (IDTIPOCONS = 'C' OR IDTIPOCONS = 'P' OR IDTIPOCONS = 'F'),"
                       " CDPRODUTO VARCHAR(10) NOT NULL,"
                       " QTCONSUMO NUMERIC(15, 4) NOT NULL)"),
        QStringLiteral("CREATE INDEX CONSPLANSERV_LINHA ON CONSPLANSERV (NRCONSPLAN, NRLINHA)"),
    };
}

// The device cookies the servers gave to clients that logged in, kept as
// SHA-256 of the cookie with its operator: a client that shows one when it
// logs in as that operator again is counted apart from guesses made
// elsewhere (LOGINFALHA key "dispositivo:HASH").
QStringList deviceCookieTable()
{
    return {
        QStringLiteral("CREATE TABLE DISPOSITIVOSERV ("
                       " CDCOOKIEHASH VARCHAR(64) NOT NULL PRIMARY KEY,"
                       " CDOPERADOR VARCHAR(10) NOT NULL,"
                       " DTCRIACAO TIMESTAMP NOT NULL,"
                       " DTULTIMOUSO TIMESTAMP NOT NULL)"),
        QStringLiteral("CREATE INDEX DISPOSITIVOSERV_ULTIMOUSO ON DISPOSITIVOSERV (DTULTIMOUSO)"),
    };
}

// FILTROSALVO: the filter sets each operator saved on the consumption
// screen, the request as JSON (DSFILTRO); NRUSO grows with each use, so the
// last used set has the highest; IDABERTURA 'S' marks the one the screen
// opens with (one per operator at most).
QStringList savedFilterTable()
{
    return {
        QStringLiteral("CREATE TABLE FILTROSALVO ("
                       " CDOPERADOR VARCHAR(10) NOT NULL,"
                       " NMFILTRO VARCHAR(60) NOT NULL,"
                       " DSFILTRO TEXT NOT NULL,"
                       " IDABERTURA CHAR(1) NOT NULL,"
                       " NRUSO INTEGER NOT NULL,"
                       " PRIMARY KEY (CDOPERADOR, NMFILTRO))"),
    };
}

} // namespace

const std::vector<Schema::Migration> &Schema::migrations()
{
    static const std::vector<Migration> list = {
        { 1, QStringLiteral("reference data, plan work tables, counters and sessions"),
            coreTables() + serverTables() },
        { 2, QStringLiteral("stored reports"), storedReportTables() },
        { 3, QStringLiteral("plan rows indexed by plan number"), planRowsByPlanNumber() },
        { 4, QStringLiteral("plan rows in report order and the plan summed by product"),
            reportSummaries() },
        { 5, QStringLiteral("failed logins per operator and address"), loginFailureTable() },
        { 6, QStringLiteral("plan requests and turns shared by the servers"),
            sharedRequestTables() },
        { 7, QStringLiteral("plan rows in the reports' alphabetical order"),
            alphabeticalPlanOrder(QString(), QStringLiteral("CONSPLANALFA")),
            alphabeticalPlanOrder(
                QStringLiteral(" WITHOUT ROWID"), QStringLiteral("CONSPLANALFA")) },
        { 8, QStringLiteral("the plan summed by branch, service, kind and product"),
            serviceSummary() },
        // CONSPLANSERVALFA: each row of the plan by service (its NRLINHA) by its
        // place in the reports' alphabetical order, as CONSPLANALFA for CONSPLAN.
        { 9, QStringLiteral("the plan by service in the reports' alphabetical order"),
            alphabeticalPlanOrder(QString(), QStringLiteral("CONSPLANSERVALFA")),
            alphabeticalPlanOrder(
                QStringLiteral(" WITHOUT ROWID"), QStringLiteral("CONSPLANSERVALFA")) },
        { 10, QStringLiteral("stored report versions numbered per report, with their operator"),
            numberedReportVersions() },
        { 11, QStringLiteral("device cookies of the clients that logged in"), deviceCookieTable() },
        // DSASSINATURA: SHA-256 of the call a request id names (method and
        // arguments), so that the id sent again with another call is refused.
        { 12, QStringLiteral("the call each plan request names"),
            { QStringLiteral("ALTER TABLE REQUISICAOSERV ADD COLUMN DSASSINATURA VARCHAR(64)") } },
        { 13, QStringLiteral("filter sets saved by each operator"), savedFilterTable() },
    };
    return list;
}

int Schema::latestVersion()
{
    return migrations().back().version;
}

const std::vector<Schema::ReferenceTable> &Schema::referenceTables()
{
    auto key = [](std::initializer_list<const char *> columns) {
        QStringList list;
        for (const char *column : columns)
            list << QString::fromLatin1(column);
        return list;
    };
    static const std::vector<ReferenceTable> tables = {
        { QStringLiteral("PARAMGERAL"), key({ "CDPARAM" }) },
        { QStringLiteral("FILIAL"), key({ "CDFILIAL" }) },
        { QStringLiteral("OPERADOR"), key({ "CDOPERADOR" }) },
        { QStringLiteral("FILIOPER"), key({ "CDOPERADOR", "CDFILIAL" }) },
        { QStringLiteral("GRUPFILI"), key({ "CDGRUPFILI" }) },
        { QStringLiteral("GRUPFILIITEM"), key({ "CDGRUPFILI", "CDFILIAL" }) },
        { QStringLiteral("SERVICO"), key({ "CDFILIAL", "CDSERVFILI" }) },
        { QStringLiteral("PRODUTO"), key({ "CDPRODUTO" }) },
        { QStringLiteral("PRATO"), key({ "CDPRATO" }) },
        { QStringLiteral("FICHATEC"), key({ "CDPRATO", "CDPRODUTO" }) },
        { QStringLiteral("CARDAPIO"), key({ "CDFILIAL", "CDSERVFILI", "DTCARDAPIO", "CDPRATO" }) },
        { QStringLiteral("PREVREFEICAO"), key({ "CDFILIAL", "CDSERVFILI", "DTREFEICAO" }) },
        { QStringLiteral("PERCAPITA"), key({ "CDFILIAL", "CDSERVFILI", "CDPRODUTO" }) },
        { QStringLiteral("CONSFIXO"), key({ "CDFILIAL", "CDSERVFILI", "CDPRODUTO" }) },
    };
    return tables;
}

QStringList Schema::allTables()
{
    return { QStringLiteral("SCHEMAVERSAO"), QStringLiteral("PARAMGERAL"), QStringLiteral("FILIAL"),
        QStringLiteral("OPERADOR"), QStringLiteral("FILIOPER"), QStringLiteral("GRUPFILI"),
        QStringLiteral("GRUPFILIITEM"), QStringLiteral("SERVICO"), QStringLiteral("PRODUTO"),
        QStringLiteral("PRATO"), QStringLiteral("FICHATEC"), QStringLiteral("CARDAPIO"),
        QStringLiteral("PREVREFEICAO"), QStringLiteral("PERCAPITA"), QStringLiteral("CONSFIXO"),
        QStringLiteral("CONTADOR"), QStringLiteral("CONSPLANCAB"), QStringLiteral("CONSPLAN"),
        QStringLiteral("CONSPLANPROD"), QStringLiteral("CONSPLANALFA"),
        QStringLiteral("CONSPLANSERV"), QStringLiteral("CONSPLANSERVALFA"),
        QStringLiteral("LISTAPRODCAB"), QStringLiteral("LISTAPROD"), QStringLiteral("SESSAOSERV"),
        QStringLiteral("RELATORIO"), QStringLiteral("LOGINFALHA"), QStringLiteral("REQUISICAOSERV"),
        QStringLiteral("TURNOSERV"), QStringLiteral("DISPOSITIVOSERV"),
        QStringLiteral("FILTROSALVO") };
}
