#include "tests/reports/ReportFixture.h"

#include "contract/PlanViews.h"
#include "db/DemoReports.h"
#include "db/Migrations.h"
#include "platform/data/DatabaseUrl.h"
#include "platform/data/SqlCollation.h"
#include "tests/common/TestPaths.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <stdexcept>

// Runs one statement exactly as given, without bound values, so a quote inside a text has to be
// doubled by the caller. It throws instead of using QVERIFY, which would only return from this
// function and let the fill go on.
void ReportFixture::exec(QSqlDatabase db, const QString &sql)
{
    // QSqlDatabase is a handle: the copy passed by value still works on the caller's connection.
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw std::runtime_error(
            (sql + QStringLiteral(": ") + query.lastError().text()).toStdString());
}

QSqlDatabase ReportFixture::openSqlite(const QString &path, const QString &connection)
{
    return DatabaseUrl::parse(QStringLiteral("sqlite:") + path).open(connection);
}

// Meant for an empty database: it only inserts, and nothing here clears the rows of an earlier
// call.
void ReportFixture::fill(QSqlDatabase db)
{
    Migrations::init(db);
    // The plan rows name their columns. The other inserts in the list give values by position, so
    // they depend on the column order that Migrations::init creates.
    const QString planRow
        = QStringLiteral("INSERT INTO CONSPLAN (NRCONSPLAN, NRLINHA, CDFILIAL, IDTIPOCONS,"
                         " CDPRATO, CDPRODUTO, QTCONSUMO) VALUES ");
    const QStringList rows {
        "INSERT INTO FILIAL VALUES ('0001', 'Hospital Central', 'N', '2025-03-03')",
        "INSERT INTO FILIAL VALUES ('0002', 'Refinaria Norte', 'N', '2025-03-03')",
        "INSERT INTO SERVICO VALUES ('0001', 'ALM', 'Almoço')",
        "INSERT INTO SERVICO VALUES ('0001', 'JAN', 'Jantar')",
        "INSERT INTO SERVICO VALUES ('0002', 'ALM', 'Almoço executivo')",
        "INSERT INTO PRODUTO VALUES ('P01', '01', 'Carnes', 1, NULL)",
        "INSERT INTO PRODUTO VALUES ('P02', '0101', 'Bovinas', 2, NULL)",
        "INSERT INTO PRODUTO VALUES ('P03', '0101001', 'Alcatra em cubos', 3, 'kg')",
        "INSERT INTO PRODUTO VALUES ('P04', '0101002', 'Patinho moído', 3, 'kg')",
        "INSERT INTO PRODUTO VALUES ('P05', '02', 'Hortifrúti', 1, NULL)",
        "INSERT INTO PRODUTO VALUES ('P06', '0201', 'Legumes', 2, NULL)",
        "INSERT INTO PRODUTO VALUES ('P07', '0201001', 'Batata inglesa', 3, 'kg')",
        "INSERT INTO PRODUTO VALUES ('P08', '0201002', 'Cenoura', 3, 'kg')",
        "INSERT INTO PRODUTO VALUES ('P09', '03', 'Descartáveis', 1, NULL)",
        "INSERT INTO PRODUTO VALUES ('P10', '0301', 'Copos', 2, NULL)",
        "INSERT INTO PRODUTO VALUES ('P11', '0301001', 'Copo descartável 200 ml', 3, 'un')",
        // Accents and letter case that byte order puts in the wrong place.
        "INSERT INTO PRODUTO VALUES ('P12', '0201003', 'Abóbora cabotiá', 3, 'kg')",
        "INSERT INTO PRODUTO VALUES ('P13', '0201004', 'Abobrinha', 3, 'kg')",
        "INSERT INTO PRODUTO VALUES ('P15', '05', 'Mercearia', 1, NULL)",
        "INSERT INTO PRODUTO VALUES ('P16', '0501', 'Óleos e ovos', 2, NULL)",
        "INSERT INTO PRODUTO VALUES ('P17', '0501001', 'Óleo de soja', 3, 'l')",
        "INSERT INTO PRODUTO VALUES ('P18', '0501002', 'Ovo branco', 3, 'un')",
        "INSERT INTO PRODUTO VALUES ('P19', '0501003', 'azeite de oliva', 3, 'l')",
        "INSERT INTO PRATO VALUES ('0010001', 'Carne de panela', 'P')",
        "INSERT INTO PRATO VALUES ('0020001', 'Purê de batata', 'P')",
        "INSERT INTO PRATO VALUES ('0020002', 'Salada de cenoura', 'P')",
        planRow + "(7, 1, '0001', 'C', '0010001', 'P03', 12.5)",
        planRow + "(7, 2, '0001', 'C', '0010001', 'P07', 4.25)",
        planRow + "(7, 3, '0001', 'C', '0020001', 'P07', 30)",
        planRow + "(7, 4, '0001', 'C', '0020001', 'P12', 3.5)",
        planRow + "(7, 5, '0001', 'C', '0020002', 'P08', 6.1)",
        planRow + "(7, 6, '0001', 'C', '0020002', 'P13', 2.25)",
        planRow + "(7, 7, '0001', 'P', '', 'P11', 1500)",
        planRow + "(7, 8, '0001', 'F', '', 'P08', 2)",
        planRow + "(7, 9, '0001', 'F', '', 'P17', 0.9)",
        planRow + "(7, 10, '0002', 'C', '0010001', 'P03', 8)",
        planRow + "(7, 11, '0002', 'C', '0010001', 'P19', 0.45)",
        planRow + "(7, 12, '0002', 'C', '0020001', 'P07', 1234.5678)",
        planRow + "(7, 13, '0002', 'P', '', 'P04', 3.333)",
        planRow + "(7, 14, '0002', 'P', '', 'P18', 240)",
        planRow + "(8, 1, '0001', 'C', '0010001', 'P03', 999)",
        "INSERT INTO LISTAPROD VALUES (3, 'P03')",
        "INSERT INTO LISTAPROD VALUES (3, 'P04')",
        "INSERT INTO LISTAPROD VALUES (3, 'P07')",
        "INSERT INTO LISTAPROD VALUES (3, 'P08')",
        "INSERT INTO LISTAPROD VALUES (3, 'P11')",
        "INSERT INTO LISTAPROD VALUES (3, 'P12')",
        "INSERT INTO LISTAPROD VALUES (3, 'P13')",
        "INSERT INTO LISTAPROD VALUES (3, 'P17')",
        "INSERT INTO LISTAPROD VALUES (3, 'P18')",
        "INSERT INTO LISTAPROD VALUES (3, 'P19')",
        "INSERT INTO LISTAPROD VALUES (4, 'P03')",
    };
    // Products, branches, services and dishes have to exist before the steps below, whose SELECTs
    // join them; a row without its partner in an inner join would silently be missing from the
    // derived table.
    for (const QString &row : rows)
        exec(db, row);
    addServiceRows(db);
    // Both steps read CONSPLAN one plan at a time, so a plan added to the rows above also needs
    // its number here.
    for (int plan : { 7, 8 }) {
        sumByProduct(db, plan);
        orderByName(db, plan);
    }
    installDemoReports(db);
}

// Inserts the rows by service, then derives their alphabetical order for all plans at once. Call
// it after the products, branches and services are in.
void ReportFixture::addServiceRows(QSqlDatabase db)
{
    const QString serviceRow
        = QStringLiteral("INSERT INTO CONSPLANSERV (NRCONSPLAN, NRLINHA, CDFILIAL, CDSERVFILI,"
                         " IDTIPOCONS, CDPRODUTO, QTCONSUMO) VALUES ");
    // These quantities repeat those of CONSPLAN, split by service, so a change there needs one
    // here. P11 of branch 0001 is 1000 at lunch and 500 at dinner, against 1500 in CONSPLAN; P03
    // is 10 and 2.5, against 12.5.
    const QStringList rows {
        "(7, 1, '0001', 'ALM', 'C', 'P03', 10)",
        "(7, 2, '0001', 'ALM', 'C', 'P07', 30)",
        "(7, 3, '0001', 'ALM', 'C', 'P08', 6.1)",
        "(7, 4, '0001', 'ALM', 'C', 'P12', 3.5)",
        "(7, 5, '0001', 'ALM', 'C', 'P13', 2.25)",
        "(7, 6, '0001', 'ALM', 'P', 'P11', 1000)",
        "(7, 7, '0001', 'ALM', 'F', 'P08', 2)",
        "(7, 8, '0001', 'ALM', 'F', 'P17', 0.9)",
        "(7, 9, '0001', 'JAN', 'C', 'P03', 2.5)",
        "(7, 10, '0001', 'JAN', 'C', 'P07', 4.25)",
        "(7, 11, '0001', 'JAN', 'P', 'P11', 500)",
        "(7, 12, '0002', 'ALM', 'C', 'P03', 8)",
        "(7, 13, '0002', 'ALM', 'C', 'P07', 1234.5678)",
        "(7, 14, '0002', 'ALM', 'C', 'P19', 0.45)",
        "(7, 15, '0002', 'ALM', 'P', 'P04', 3.333)",
        "(7, 16, '0002', 'ALM', 'P', 'P18', 240)",
        "(8, 1, '0001', 'ALM', 'C', 'P03', 999)",
    };
    for (const QString &row : rows)
        exec(db, serviceRow + row);
    // The collation has to be known to the connection before a statement names it: SQLite has no
    // built-in one called pt-BR-x-icu and would refuse the INSERT.
    SqlCollation::install(db);
    exec(db,
        QStringLiteral(
            "INSERT INTO CONSPLANSERVALFA (NRCONSPLAN, NRLINHAALFA, NRLINHA)"
            " SELECT S.NRCONSPLAN, ROW_NUMBER() OVER (PARTITION BY S.NRCONSPLAN"
            " ORDER BY F.NMFILIAL COLLATE \"pt-BR-x-icu\", S.CDFILIAL,"
            " V.NMSERVICO COLLATE \"pt-BR-x-icu\", S.CDSERVFILI,"
            " CASE S.IDTIPOCONS WHEN 'C' THEN 1 WHEN 'P' THEN 2 ELSE 3 END,"
            " P.NMPRODUTO COLLATE \"pt-BR-x-icu\", P.CDARVPROD), S.NRLINHA"
            " FROM CONSPLANSERV S JOIN PRODUTO P ON P.CDPRODUTO = S.CDPRODUTO"
            " JOIN FILIAL F ON F.CDFILIAL = S.CDFILIAL"
            " JOIN SERVICO V ON V.CDFILIAL = S.CDFILIAL AND V.CDSERVFILI = S.CDSERVFILI"));
}

// Adds up the plan over its branches but keeps kind and dish apart. P07 in dish 0020001 is 30 in
// branch 0001 and 1234.5678 in 0002, giving one row of 1264.5678, while its 4.25 in dish 0010001
// stays a row of its own. Run it once per plan, after the plan's rows are in.
void ReportFixture::sumByProduct(QSqlDatabase db, int plan)
{
    // The group is the first-level product whose tree code equals the first two digits: P07 has
    // 0201001, so 02, which is P05. The LEFT JOIN keeps a product without such a parent, and
    // COALESCE then stores an empty group instead of NULL.
    exec(db,
        QStringLiteral(
            "INSERT INTO CONSPLANPROD (NRCONSPLAN, CDPRODUTO, CDPRODGRUPO, IDTIPOCONS, CDPRATO,"
            " QTCONSUMO)"
            " SELECT C.NRCONSPLAN, C.CDPRODUTO, COALESCE(G.CDPRODUTO, ''), C.IDTIPOCONS,"
            " C.CDPRATO, SUM(C.QTCONSUMO)"
            " FROM CONSPLAN C JOIN PRODUTO P ON P.CDPRODUTO = C.CDPRODUTO"
            " LEFT JOIN PRODUTO G ON G.CDNVPRODUTO = 1 AND G.CDARVPROD = SUBSTR(P.CDARVPROD, 1, 2)"
            " WHERE C.NRCONSPLAN = %1"
            " GROUP BY C.NRCONSPLAN, C.CDPRODUTO, G.CDPRODUTO, C.IDTIPOCONS, C.CDPRATO")
            .arg(plan));
}

void ReportFixture::orderByName(QSqlDatabase db, int plan)
{
    // Repeated here because this function can also be called without addServiceRows() before it.
    SqlCollation::install(db);
    // Rows of kinds P and F have an empty dish code, so PRATO is joined with LEFT JOIN; an inner
    // join would drop them. COALESCE gives them an empty name, because SQLite and PostgreSQL place
    // NULL at opposite ends of an ascending order.
    exec(db,
        QStringLiteral(
            "INSERT INTO CONSPLANALFA (NRCONSPLAN, NRLINHAALFA, NRLINHA)"
            " SELECT C.NRCONSPLAN, ROW_NUMBER() OVER (ORDER BY F.NMFILIAL COLLATE \"pt-BR-x-icu\","
            " C.CDFILIAL, CASE C.IDTIPOCONS WHEN 'C' THEN 1 WHEN 'P' THEN 2 ELSE 3 END,"
            " COALESCE(PR.NMPRATO, '') COLLATE \"pt-BR-x-icu\", C.CDPRATO,"
            " P.NMPRODUTO COLLATE \"pt-BR-x-icu\", P.CDARVPROD, C.NRLINHA), C.NRLINHA"
            " FROM CONSPLAN C JOIN PRODUTO P ON P.CDPRODUTO = C.CDPRODUTO"
            " JOIN FILIAL F ON F.CDFILIAL = C.CDFILIAL"
            " LEFT JOIN PRATO PR ON PR.CDPRATO = C.CDPRATO"
            " WHERE C.NRCONSPLAN = %1")
            .arg(plan));
}

void ReportFixture::addLargePlan(QSqlDatabase db, int plan, int list, int count)
{
    exec(db, QStringLiteral("INSERT INTO PRODUTO VALUES ('Q00', '04', 'Mercearia', 1, NULL)"));
    exec(db, QStringLiteral("INSERT INTO PRODUTO VALUES ('Q01', '0401', 'Secos', 2, NULL)"));
    for (int i = 1; i <= count; ++i) {
        const QString code = QStringLiteral("Q%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        exec(db,
            QStringLiteral("INSERT INTO PRODUTO VALUES ('%1', '0401%2', 'Item seco %2', 3, 'kg')")
                .arg(code)
                .arg(i, 3, 10, QLatin1Char('0')));
        exec(db,
            QStringLiteral("INSERT INTO CONSPLAN (NRCONSPLAN, NRLINHA, CDFILIAL, IDTIPOCONS,"
                           " CDPRATO, CDPRODUTO, QTCONSUMO)"
                           " VALUES (%1, %3, '0001', 'F', '', '%2', %3)")
                .arg(plan)
                .arg(code)
                .arg(i));
        exec(db, QStringLiteral("INSERT INTO LISTAPROD VALUES (%1, '%2')").arg(list).arg(code));
    }
    exec(db,
        QStringLiteral(
            "INSERT INTO CONSPLANSERV (NRCONSPLAN, NRLINHA, CDFILIAL, CDSERVFILI,"
            " IDTIPOCONS, CDPRODUTO, QTCONSUMO) SELECT NRCONSPLAN, NRLINHA, CDFILIAL,"
            " 'ALM', IDTIPOCONS, CDPRODUTO, QTCONSUMO FROM CONSPLAN WHERE NRCONSPLAN = %1")
            .arg(plan));
    sumByProduct(db, plan);
    orderByName(db, plan);
}

QHash<QString, QString> ReportFixture::planValues(const QString &plan)
{
    // The product summary's parameter is set by itself, as it is read from its own constant and
    // not from PlanViews::all. A parameter name shared by several views is harmless, since each
    // insert stores the same plan.
    QHash<QString, QString> values { { QLatin1String(PlanViews::productSummaryParameter), plan } };
    for (const PlanViews::View &view : PlanViews::all)
        values.insert(QLatin1String(view.parameter), plan);
    return values;
}

QHash<QString, QString> ReportFixture::screenValues()
{
    // Every value is text in the form a user sees, such as day-first dates; SetAsString() turns it
    // into the parameter's type. The dish range runs from 000 to zzzzzzz, which encloses codes
    // such as 0010001.
    QHash<QString, QString> values {
        { "P_DTINICIAL", "01/03/2025" },
        { "P_DTFINAL", "31/03/2025" },
        { "P_CDPRATINI", "000" },
        { "P_CDPRATFIN", "zzzzzzz" },
        { "P_TAMNIV", "3" },
        { "P_NRLISTAPROD", "3" },
        { "P_CDRECINICIALSEL", "" },
        { "P_CDRECFINALSEL", "" },
        { "P_ORDENA", "0" },
        { "P_CARDAPIO", "C" },
        { "P_FIXO", "F" },
        { "P_PERCAPITA", "P" },
        { "P_FILTRO_PERIODO", "01/03/2025 (sábado) a 31/03/2025 (segunda-feira)" },
        { "P_FILTRO_GRUPO", "nenhum" },
        { "P_FILTRO_FILIAIS", "todas" },
        { "P_FILTRO_SERVICOS", "todos" },
        { "P_FILTRO_PRODUTOS", "todos" },
        { "P_FILTRO_PRATOS", "todos" },
        { "P_FILTRO_TIPOS", "Cardápio, Per Capita, Fixo" },
        { "P_FILTRO_ORDEM", "Código" },
        { "P_OPERADOR", "SUPERV - Supervisor" },
        { "P_FILIAL_SESSAO", "0001 - Filial Centro" },
    };
    // Merges the plan parameters in; a name present on both sides would take the value from
    // planValues().
    values.insert(planValues(QStringLiteral("7")));
    return values;
}

void ReportFixture::apply(TParams &params, const QHash<QString, QString> &values)
{
    // Going through the values and not the parameters lets one set serve reports that declare only
    // some of them. A declared parameter without a value here keeps the one it had.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (TParam *param = params.FindParam(it.key()))
            param->SetAsString(it.value());
    }
}

// The QtTest macros return from this function only, so after a failure the calling test goes on
// with its next statement.
void ReportFixture::compareWithGolden(const QByteArray &actual, const QString &goldenName)
{
    // Checked before the rewrite below, so that an empty output can't replace a good reference.
    QVERIFY2(!actual.isEmpty(), qPrintable(goldenName));
    QFile golden(TestPaths::sourceDir() + QStringLiteral("/tests/reports/golden/") + goldenName);
    // Only the variable's presence counts: a value of 0 also rewrites. The comparison is then
    // skipped, and the warning is the sign that the test compared nothing.
    if (QProcessEnvironment::systemEnvironment().contains(QStringLiteral("KRD_UPDATE_GOLDEN"))) {
        QVERIFY(golden.open(QIODevice::WriteOnly));
        golden.write(actual);
        qWarning("golden file %s rewritten", qPrintable(goldenName));
        return;
    }
    QVERIFY2(golden.open(QIODevice::ReadOnly),
        qPrintable(QStringLiteral("missing golden file ") + goldenName));
    // Decoded to text so that a failure prints readable strings.
    QCOMPARE(QString::fromUtf8(actual), QString::fromUtf8(golden.readAll()));
}
