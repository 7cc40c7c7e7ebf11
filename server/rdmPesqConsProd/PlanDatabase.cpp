#include "server/rdmPesqConsProd/PlanDatabase.h"

#include "server/rdmPesqConsProd/PostgresPlanDatabase.h"
#include "server/rdmPesqConsProd/SqlitePlanDatabase.h"

#include <QSqlDriver>
#include <QVariant>
#include <charconv>

std::unique_ptr<PlanDatabase> PlanDatabase::forConnection(QSqlDatabase db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Null when there is no driver or handle, so it is tested before each comparison. The variant
    // holds a pointer and data() gives the address of that pointer, hence the extra dereference in
    // the casts.
    const char *type = handle.typeName();
    if (db.driverName() == QLatin1String("QSQLITE") && type && qstrcmp(type, "sqlite3*") == 0)
        return std::make_unique<SqlitePlanDatabase>(*static_cast<sqlite3 *const *>(handle.data()));
    // PGconn is a typedef of struct pg_conn, the name Qt's metatype records.
    if (db.driverName() == QLatin1String("QPSQL") && type
        && (qstrcmp(type, "pg_conn*") == 0 || qstrcmp(type, "PGconn*") == 0))
        return std::make_unique<PostgresPlanDatabase>(*static_cast<PGconn *const *>(handle.data()));
    throw DbError(QStringLiteral("no fast access to a %1 connection").arg(db.driverName()));
}

qint64 PlanDatabase::Row::wholeNumber(std::string_view value, const QString &column)
{
    qint64 number = 0;
    // from_chars stops at the first foreign character, so "12a" leaves `end` short and is
    // rejected. Empty text, a leading space and overflow are rejected through `error`.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size())
        throw DbError(QStringLiteral("column %1 holds \"%2\", not a whole number")
                          .arg(column, QString::fromUtf8(value.data(), value.size())));
    return number;
}

void PlanDatabase::Row::notAQuantity(std::string_view value, const QString &column)
{
    throw DbError(QStringLiteral("column %1 holds \"%2\", not a quantity of NUMERIC(15, 4)")
                      .arg(column, QString::fromUtf8(value.data(), value.size())));
}

QString PlanDatabase::shortened(const QString &sql)
{
    const QString oneLine = sql.simplified();
    // A text of 161 characters becomes 157 and three dots, 160 in all.
    return oneLine.size() > 160 ? oneLine.left(157) + QStringLiteral("...") : oneLine;
}

QString PlanDatabase::refreshStatistics(const QString &, const QStringList &)
{
    return QString();
}

// What fails in a rollback (nothing to roll back, a lost connection) leaves
// nothing to undo.
void PlanDatabase::rollback() noexcept
{
    try {
        run("ROLLBACK");
    } catch (const DbError &) { }
}

PlanDatabase::Transaction::Transaction(PlanDatabase &database, Mode mode)
    : m_database(database)
{
    m_database.run(mode == Mode::Writing ? m_database.m_engine.beginWriting
                                         : m_database.m_engine.beginReading);
    m_open = true;
}

PlanDatabase::Transaction::~Transaction()
{
    if (m_open)
        m_database.rollback();
}

void PlanDatabase::Transaction::commit()
{
    // If this throws, m_open stays true and the destructor still rolls back.
    m_database.run("COMMIT");
    m_open = false;
}
