#include "platform/data/SqlCollation.h"

#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>
#include <stdexcept>
#include <unicode/ucol.h>

namespace {

// One ICU collator for the process: ucol_strcollUTF8 on a shared collator is
// safe from several threads (ICU's collators are read-only once opened).
UCollator *collator()
{
    static UCollator *shared = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator *opened = ucol_open("pt_BR", &status);
        if (U_FAILURE(status))
            throw std::runtime_error(
                std::string("cannot open the pt_BR collation of ICU: ") + u_errorName(status));
        return opened;
    }();
    return shared;
}

int compareUtf8(void *, int leftLength, const void *left, int rightLength, const void *right)
{
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = ucol_strcollUTF8(collator(), static_cast<const char *>(left),
        leftLength, static_cast<const char *>(right), rightLength, &status);
    if (U_FAILURE(status))
        return 0;
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

// Called by SQLite the first time a statement needs a collation it lacks:
// the pt-BR one is made then. Registering it up front instead would fail
// while a statement of the connection runs.
void collationNeeded(void *, sqlite3 *connection, int, const char *wanted)
{
    if (qstrcmp(wanted, SqlCollation::name) == 0)
        sqlite3_create_collation_v2(
            connection, SqlCollation::name, SQLITE_UTF8, nullptr, &compareUtf8, nullptr);
}

} // namespace

void SqlCollation::install(const QSqlDatabase &db)
{
    if (db.driverName() != QLatin1String("QSQLITE") || !db.isOpen())
        return;
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw std::runtime_error("the SQLite driver gives no connection handle");
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.data());
    collator();
    if (sqlite3_collation_needed(connection, nullptr, &collationNeeded) != SQLITE_OK)
        throw std::runtime_error(
            std::string("cannot register the collation on SQLite: ") + sqlite3_errmsg(connection));
}

int SqlCollation::compare(const QString &left, const QString &right)
{
    const QByteArray a = left.toUtf8();
    const QByteArray b = right.toUtf8();
    return compareUtf8(nullptr, int(a.size()), a.constData(), int(b.size()), b.constData());
}
