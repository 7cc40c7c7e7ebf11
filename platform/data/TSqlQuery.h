#pragma once

#include "platform/data/TDataSet.h"
#include "platform/data/TParams.h"
#include "platform/data/krddata_export.h"

#include <QSqlDatabase>
#include <QString>

class QSqlQuery;
class QSqlRecord;

// A read-only query dataset: opening it runs its SQL with bound parameters on
// its connection and fetches every row. Fields declared before Open() are kept
// (persistent fields, bound to result columns by name in any letter case; they
// are string fields and hold each value's text exactly as the database gives
// it, so CHAR columns on PostgreSQL keep their padding). Without any, one
// field per result column is created, holding the values as the driver gives
// them, and dropped again by Close(). Parameters are always bound, never
// spliced into the text; a cleared parameter is SQL null.
//
// Writing SQL for both engines: on PostgreSQL every ":NAME" occurrence becomes
// its own positional parameter whose type the server infers from its context.
// An occurrence without context (":P IS NULL", a bare ":P" in the select list)
// fails with "could not determine data type of parameter"; write
// "CAST(:P AS TEXT) IS NULL". A comparison such as ":P = 'T'" has its context.
// Do not put ":NAME" inside SQL comments.
class KRDDATA_EXPORT TSqlQuery : public TDataSet
{
    Q_OBJECT
public:
    explicit TSqlQuery(QObject *parent = nullptr);

    // The connection; when none was set, the default connection
    // (QSqlDatabase::database()) at the time of Open().
    void SetDatabase(const QSqlDatabase &db) { m_db = db; }
    QSqlDatabase Database() const { return m_db; }
    QSqlDatabase connection() const; // Database(), else the default connection; may be invalid
    QString SQL() const { return m_sql; }
    // Closes the query when the text changes and re-derives the parameter
    // list, keeping the values of the names kept.
    void SetSQL(const QString &sql);
    TParams &Params() { return m_params; }
    TParam &ParamByName(const QString &name) { return m_params.ParamByName(name); }

    // Does nothing when already open. Throws std::runtime_error with the
    // database's message and the statement's first line when the statement
    // fails, when there is no open connection, or when a persistent field has
    // no result column.
    void Open() override;
    void Close() override;

    // Binds every ":NAME" of `sql`, as spelled there, on `query` (already
    // prepared with `sql`) to the value of the parameter of that name in
    // `params` (any letter case); null when there is none.
    static void bindParams(QSqlQuery &query, const QString &sql, const TParams &params);
    // The record's column names made unique in any letter case ("X", "X_1", ...),
    // "COLUMNn" for a nameless one.
    static QStringList uniqueColumnNames(const QSqlRecord &record);

private:
    [[noreturn]] void fail(const QString &what, const QString &detail) const;
    QString firstLine() const;

    QSqlDatabase m_db;
    QString m_sql;
    TParams m_params;
    bool m_defaultFields = false;
};
