#pragma once

#include "platform/data/TParams.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QString>

// A small database for the report tests: the schema, two branches, a product
// tree of three levels (picture 99.99.999), three dishes, plans 7 and 8 with
// product lists 3 and 4, and the demo reports of db/reports installed.
// Plan 7 holds menu, per-capita and fixed rows of both branches; plan 8 one
// row that no report of plan 7 may show. Each plan also gets the summary by
// product that the server writes beside its rows (sumByProduct) and each
// row's place in the alphabetical order (orderByName), and its rows are
// numbered (NRLINHA) in the reports' code order, as the server numbers them.
// Plan 7's rows are split over the services of its branches (lunch and dinner
// of 0001, lunch of 0002) in CONSPLANSERV, adding up to its CONSPLAN rows.
class ReportFixture
{
public:
    // Creates the schema (Migrations::init) and the rows; throws on failure.
    static void fill(QSqlDatabase db);

    // Adds plan `plan` with list `list` holding `count` fixed-consumption
    // products of branch 0001 (new products "0401001" ...), for page counts;
    // by service, all at lunch.
    static void addLargePlan(QSqlDatabase db, int plan, int list, int count);

    // Writes the CONSPLANPROD rows of `plan` from its CONSPLAN rows, the
    // group resolved with the picture 99.99.999, as the server would.
    static void sumByProduct(QSqlDatabase db, int plan);

    // Writes the CONSPLANALFA rows of `plan`: its rows in the reports'
    // alphabetical order, as the server would.
    static void orderByName(QSqlDatabase db, int plan);

    // Writes the plan by service of plans 7 and 8 (CONSPLANSERV).
    static void addServiceRows(QSqlDatabase db);

    // The parameter values the screen sets for plan 7 and list 3: both
    // periods' texts, every kind, all dishes, code order.
    static QHash<QString, QString> screenValues();
    // The parameter of every plan table set to `plan`, as the screen sets
    // them for a plan that holds every view.
    static QHash<QString, QString> planValues(const QString &plan);

    // Sets each value of `values` on the parameter of that name, when declared.
    static void apply(TParams &params, const QHash<QString, QString> &values);

    // A temporary SQLite database at `path`, open under `connection`.
    static QSqlDatabase openSqlite(const QString &path, const QString &connection);

    static void exec(QSqlDatabase db, const QString &sql);

    // Compares an output with its committed reference, a file under
    // tests/reports/golden/; with KRD_UPDATE_GOLDEN set the reference is
    // rewritten instead. Fails the calling test on a difference.
    static void compareWithGolden(const QByteArray &actual, const QString &goldenName);
};
