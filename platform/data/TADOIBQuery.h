#pragma once

#include "platform/data/TDataSource.h"
#include "platform/data/TSqlQuery.h"
#include "platform/data/krddata_export.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QStringList>

// The multi-dialect query: one SQL text per database kind. The text for the
// connection's engine is used, falling back to SQL when that one is empty.
// Its rows live in the inner dataset Query(). PostgreSQL uses SQL_ORACLE's
// slot when filled (the server-class dialect), else SQL; SQLite uses SQL.
// The texts may be edited at any time: the text in use is taken again by
// ParamByName() and Open(), keeping the values of parameters whose names stay.
class KRDDATA_EXPORT TADOIBQuery : public QObject
{
    Q_OBJECT
public:
    explicit TADOIBQuery(QObject *parent = nullptr);

    QStringList &SQL() { return m_sql; }
    QStringList &SQL_ORACLE() { return m_sqlOracle; }
    QStringList &SQL_MSSQL() { return m_sqlMssql; }
    QStringList &SQL_IB() { return m_sqlIb; }

    // The connection; by default the host data module's (SessionServices is
    // not visible here, so the owner sets it, or the default connection is used).
    void SetDatabase(const QSqlDatabase &db) { m_query->SetDatabase(db); }

    TParam &ParamByName(const QString &name); // parameters of the text in use; throws when absent
    void Open(); // throws std::runtime_error with the database's message
    void Close();
    bool IsEmpty() const;
    bool Active() const;
    TSqlQuery *Query() const { return m_query; }
    // Points the data source at Query(). nullptr detaches the data source
    // given last, when it still points at Query().
    void SetDataSource(TDataSource *dataSource);
    TDataSource *DataSource() const { return m_dataSource; }

    QString sqlForEngine() const; // the text that Open() runs on the current connection

private:
    void prepareText();
    QStringList m_sql, m_sqlOracle, m_sqlMssql, m_sqlIb;
    TSqlQuery *m_query;
    QPointer<TDataSource> m_dataSource;
};
