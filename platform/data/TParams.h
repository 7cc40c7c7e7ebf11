#pragma once

#include "platform/data/krddata_export.h"

#include <QList>
#include <QString>
#include <QVariant>

// A named query parameter. Cleared means SQL null.
class KRDDATA_EXPORT TParam
{
public:
    explicit TParam(const QString &name = QString())
        : m_name(name)
    { }

    QString Name() const { return m_name; }
    QVariant Value() const { return m_value; }
    void SetValue(const QVariant &value) { m_value = value; }
    QString AsString() const { return m_value.toString(); }
    void SetAsString(const QString &text) { m_value = text; }
    int AsInteger() const { return m_value.toInt(); }
    void SetAsInteger(int number) { m_value = number; }
    bool IsNull() const { return m_value.isNull(); }
    void Clear() { m_value = QVariant(); }

private:
    QString m_name;
    QVariant m_value;
};

// An ordered list of parameters, looked up by name in any letter case.
class KRDDATA_EXPORT TParams
{
public:
    TParam &Add(const QString &name); // adds (or returns the existing one)
    TParam *FindParam(const QString &name);
    const TParam *FindParam(const QString &name) const;
    TParam &ParamByName(const QString &name); // throws std::runtime_error when absent
    const TParam &ParamByName(const QString &name) const;
    int Count() const { return int(m_params.size()); }
    TParam &Items(int index) { return m_params[index]; }
    const TParam &Items(int index) const { return m_params.at(index); }
    void Clear() { m_params.clear(); }

    // The ":NAME" placeholders of an SQL text, in order of first appearance
    // (texts inside quotes and "::" casts are skipped).
    static QStringList placeholdersOf(const QString &sql);
    // `sql` with each placeholder, in text order, written "$1", "$2" ... (the
    // numbered form of PostgreSQL's own protocol); `names` gets the name of
    // each occurrence, repeats included.
    static QString numberedPlaceholders(const QString &sql, QStringList *names);

private:
    QList<TParam> m_params;
};
