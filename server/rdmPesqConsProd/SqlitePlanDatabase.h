#pragma once

#include "server/rdmPesqConsProd/PlanDatabase.h"

struct sqlite3;

// PlanDatabase on SQLite's own API: selects stepped row by row, writes as
// prepared multi-row INSERT statements bound from the caller's memory. The
// busy timeout of the connection applies; the write transaction is BEGIN
// IMMEDIATE, so it waits for other writers up front instead of failing
// halfway, and the reading snapshot is a deferred transaction, which never
// waits in WAL mode. While it lives the connection's page cache is enlarged
// for the plan's write; its former size comes back with its destruction.
class SqlitePlanDatabase final : public PlanDatabase
{
public:
    explicit SqlitePlanDatabase(sqlite3 *handle);
    ~SqlitePlanDatabase() override;

    void select(
        const QString &sql, const QByteArrayList &parameters, const RowHandler &each) override;
    std::unique_ptr<PlanRowWriter> writer(
        const QString &table, const QStringList &columns) override;
    std::function<void()> interrupter() override;

protected:
    void run(const char *sql) override;

private:
    static int cacheSize(sqlite3 *handle);
    void setCacheSize(int size) noexcept;

    sqlite3 *m_handle;
    int m_cacheSize;
};
