/*
 * Brings a database up to a schema version by running the missing migrations in list order, each
 * committed together with its version row. init checks that no trace of the schema exists and then
 * hands over to migrate, which reads the current version, refuses states it cannot continue from
 * and calls apply for each step. The small helpers hide how PostgreSQL and SQLite differ in
 * starting and ending a transaction.
 */
#include "db/Migrations.h"

#include "db/DbError.h"
#include "db/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

bool isPostgres(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

QStringList existingTables(const QSqlDatabase &db)
{
    // Compares without case because PostgreSQL folds unquoted names to lower case, while the
    // schema list is in upper case.
    QStringList found;
    const QStringList present = db.tables(QSql::Tables);
    for (const QString &table : Schema::allTables()) {
        if (present.contains(table, Qt::CaseInsensitive))
            found << table;
    }
    return found;
}

void exec(QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw DbError(
            QStringLiteral("%1 failed: %2").arg(statement.left(80), query.lastError().text()));
}

void begin(QSqlDatabase &db)
{
    // SQLite: take the write lock up front, so a concurrent writer makes us
    // wait for the busy timeout instead of failing halfway.
    if (isPostgres(db)) {
        if (!db.transaction())
            throw DbError(
                QStringLiteral("cannot start a transaction: %1").arg(db.lastError().text()));
    } else {
        exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    }
}

void commit(QSqlDatabase &db)
{
    if (isPostgres(db)) {
        if (!db.commit())
            throw DbError(QStringLiteral("commit failed: %1").arg(db.lastError().text()));
    } else {
        exec(db, QStringLiteral("COMMIT"));
    }
}

void rollback(QSqlDatabase &db)
{
    // The outcome is ignored: this runs while a DbError is being handled, and that error is the
    // one to report.
    if (isPostgres(db)) {
        db.rollback();
    } else {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    }
}

void apply(QSqlDatabase &db, const Schema::Migration &migration)
{
    // Stays outside the try: if no transaction could be started, there is none to roll back.
    begin(db);
    try {
        // Only a migration with its own SQLite list, such as version 7 with WITHOUT ROWID, differs
        // there; the others share their statements.
        const QStringList &statements = !isPostgres(db) && !migration.sqliteStatements.isEmpty()
            ? migration.sqliteStatements
            : migration.statements;
        for (const QString &statement : statements)
            exec(db, statement);
        // Recorded before the commit, so tables and version row appear or vanish together and a
        // retry starts at this same migration.
        QSqlQuery record(db);
        record.prepare(QStringLiteral("INSERT INTO SCHEMAVERSAO (NRVERSAO, DSVERSAO, DTAPLICACAO)"
                                      " VALUES (?, ?, CURRENT_TIMESTAMP)"));
        record.addBindValue(migration.version);
        record.addBindValue(migration.description);
        if (!record.exec())
            throw DbError(QStringLiteral("cannot record schema version %1: %2")
                              .arg(migration.version)
                              .arg(record.lastError().text()));
        commit(db);
    } catch (const DbError &error) {
        rollback(db);
        // The two-argument arg fills both places at once, so a "%3" inside the description is not
        // replaced by the error text.
        throw DbError(QStringLiteral("migration to schema version %1 (%2) failed: %3")
                          .arg(migration.version)
                          .arg(migration.description, error.message()));
    }
}

} // namespace

int Migrations::currentVersion(QSqlDatabase db)
{
    if (!db.tables(QSql::Tables).contains(QLatin1String(Schema::versionTable), Qt::CaseInsensitive))
        return 0;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT MAX(NRVERSAO) FROM SCHEMAVERSAO")) || !query.next())
        throw DbError(
            QStringLiteral("cannot read the schema version: %1").arg(query.lastError().text()));
    // MAX over an empty table still returns one row holding NULL, which toInt turns into 0.
    return query.value(0).toInt();
}

void Migrations::init(QSqlDatabase db)
{
    const int version = currentVersion(db);
    if (version > 0)
        throw DbError(
            QStringLiteral("the database already has a schema (version %1); init refused, "
                           "nothing was changed (use migrate to bring it up to date)")
                .arg(version));
    // Version 0 can also mean an empty version table; that table is in the list too, so it stops
    // init here.
    const QStringList tables = existingTables(db);
    if (!tables.isEmpty())
        throw DbError(QStringLiteral("the database already holds table(s) %1 without a schema "
                                     "version; init refused, nothing was changed")
                          .arg(tables.join(QStringLiteral(", "))));
    migrate(db);
}

int Migrations::migrate(QSqlDatabase db, int targetVersion)
{
    const int latest = Schema::latestVersion();
    const int target = targetVersion < 0 ? latest : targetVersion;
    if (target > latest)
        throw DbError(
            QStringLiteral("schema version %1 is unknown; this program knows up to version %2")
                .arg(target)
                .arg(latest));
    const int current = currentVersion(db);
    if (current > latest)
        throw DbError(QStringLiteral("the database has schema version %1, newer than this program "
                                     "knows (%2); use a newer krd-db")
                          .arg(current)
                          .arg(latest));
    if (current == 0 && !existingTables(db).isEmpty())
        throw DbError(QStringLiteral("the database holds tables of ours without a schema version; "
                                     "migrate refused, nothing was changed"));
    int applied = 0;
    for (const Schema::Migration &migration : Schema::migrations()) {
        // With current 3 and target 5, versions 4 and 5 run and the result is 2; a target at or
        // below current runs none, as there is no downgrade.
        if (migration.version <= current || migration.version > target)
            continue;
        apply(db, migration);
        ++applied;
    }
    return applied;
}
