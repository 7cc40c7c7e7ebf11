#pragma once

#include "krddata_export.h"

#include "TDataSet.h"
#include "TParams.h"

#include <QSqlDatabase>
#include <QString>

// A read-only query dataset: opening it runs its SQL with bound parameters on
// its connection and fetches every row. Fields declared before Open() are kept
// (persistent fields, bound to result columns by name); without any, one
// field per result column is created. Parameters are always bound, never
// spliced into the text; a cleared parameter is SQL null.
class KRDDATA_EXPORT TSqlQuery : public TDataSet
{
    Q_OBJECT
public:
    explicit TSqlQuery(QObject *parent = nullptr);

    void SetDatabase(const QSqlDatabase &db) { m_db = db; }
    QSqlDatabase Database() const { return m_db; }
    QString SQL() const { return m_sql; }
    void SetSQL(const QString &sql); // re-derives the parameter list, keeping values of names kept
    TParams &Params() { return m_params; }
    TParam &ParamByName(const QString &name) { return m_params.ParamByName(name); }

    void Open() override; // throws std::runtime_error with the database's message

private:
    QSqlDatabase m_db;
    QString m_sql;
    TParams m_params;
};
