#pragma once

#include <QSqlDatabase>

// A write transaction on one connection: begun at construction (BEGIN
// IMMEDIATE on SQLite, so that it waits for other writers instead of failing
// at its first write; BEGIN on PostgreSQL), committed by commit(), rolled back
// by the destructor when it was not committed. Throws DbError when the
// transaction cannot be begun or committed.
class WriteTransaction
{
public:
    explicit WriteTransaction(QSqlDatabase db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    void commit();

private:
    QSqlDatabase m_db;
    bool m_open = false;
};
