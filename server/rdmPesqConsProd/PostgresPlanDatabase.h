#pragma once

#include "server/rdmPesqConsProd/PlanDatabase.h"

struct pg_conn;
typedef struct pg_conn PGconn;

// PlanDatabase on libpq: selects through a cursor fetched a batch of rows at
// a time (inside the transaction that Transaction opens), writes through
// COPY ... FROM STDIN in text form. The reading snapshot is a REPEATABLE READ,
// READ ONLY transaction, so every select of a plan sees the same data.
class PostgresPlanDatabase final : public PlanDatabase
{
public:
    explicit PostgresPlanDatabase(PGconn *connection);

    void select(
        const QString &sql, const QByteArrayList &parameters, const RowHandler &each) override;
    std::unique_ptr<PlanRowWriter> writer(
        const QString &table, const QStringList &columns) override;
    QString refreshStatistics(const QString &table, const QStringList &columns) override;
    std::function<void()> interrupter() override;
    qint64 backendProcess() const override;

    // `sql` with each "?" replaced by $1, $2, ... in order.
    static QString numberedPlaceholders(const QString &sql);

protected:
    void run(const char *sql) override;

private:
    PGconn *m_connection;
};
