/*
 * Brackets the caller's writes on one connection between a begin statement and COMMIT, with m_open
 * telling the destructor whether a rollback is still due.
 */
#include "server/WriteTransaction.h"

#include "platform/data/SqlDialect.h"
#include "server/SqlStatement.h"
#include "server/WorkerDatabase.h"

#include <QSqlQuery>

WriteTransaction::WriteTransaction(QSqlDatabase db)
    : m_db(db)
{
    SqlStatement::run(m_db, SqlDialect::forDatabase(m_db)->beginWriteTransaction());
    m_open = true;
}

WriteTransaction::~WriteTransaction()
{
    if (m_open)
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
}

void WriteTransaction::commit()
{
    SqlStatement::run(m_db, QStringLiteral("COMMIT"));
    // Stays true when COMMIT throws, so the destructor still rolls back.
    m_open = false;
    WorkerDatabase::countCommit();
}
