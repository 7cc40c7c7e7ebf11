#include "server/rdmPesqConsProd/PlanDatabase.h"

#include "server/rdmPesqConsProd/PostgresPlanDatabase.h"
#include "server/rdmPesqConsProd/SqlitePlanDatabase.h"

#include <QSqlDriver>
#include <QVariant>

std::unique_ptr<PlanDatabase> PlanDatabase::forConnection(QSqlDatabase db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    const char *type = handle.typeName();
    if (db.driverName() == QLatin1String("QSQLITE") && type && qstrcmp(type, "sqlite3*") == 0)
        return std::make_unique<SqlitePlanDatabase>(*static_cast<sqlite3 *const *>(handle.data()));
    // PGconn is a typedef of struct pg_conn, the name Qt's metatype records.
    if (db.driverName() == QLatin1String("QPSQL") && type
        && (qstrcmp(type, "pg_conn*") == 0 || qstrcmp(type, "PGconn*") == 0))
        return std::make_unique<PostgresPlanDatabase>(*static_cast<PGconn *const *>(handle.data()));
    throw DbError(QStringLiteral("no fast access to a %1 connection").arg(db.driverName()));
}

QString PlanDatabase::shortened(const QString &sql)
{
    const QString oneLine = sql.simplified();
    return oneLine.size() > 160 ? oneLine.left(157) + QStringLiteral("...") : oneLine;
}

PlanDatabase::Transaction::Transaction(PlanDatabase &database, Mode mode)
    : m_database(database)
{
    m_database.begin(mode);
    m_open = true;
}

PlanDatabase::Transaction::~Transaction()
{
    if (m_open)
        m_database.rollback();
}

void PlanDatabase::Transaction::commit()
{
    m_database.commit();
    m_open = false;
}
