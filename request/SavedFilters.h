#pragma once

#include "request/FilterSet.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <stdexcept>

// The filter sets one operator saved (FILTROSALVO), read and written through
// the client's own database connection. The operator is the session's, given
// by the caller; every statement is bound to it, so one operator never reads
// or changes another's sets. Failures throw SavedFilters::Error with a text
// for the operator.
class SavedFilters
{
public:
    class Error : public std::runtime_error
    {
    public:
        explicit Error(const QString &text)
            : std::runtime_error(text.toStdString())
        { }
        QString text() const { return QString::fromStdString(what()); }
    };

    static constexpr int maxNameLength = 60;

    SavedFilters(QSqlDatabase db, QString operatorCode);

    // The operator's sets, the last used first.
    QList<FilterSet> list() const;
    std::optional<FilterSet> find(const QString &name) const;
    // The set the screen opens with, if the operator marked one.
    std::optional<FilterSet> opening() const;

    // Saves `set` under its name (trimmed), replacing a set of that name, as
    // the last used. Its `opening` mark is kept from the set it replaces.
    void save(const FilterSet &set);
    // Records a use of `name`: it comes first in list().
    void markUsed(const QString &name);
    void rename(const QString &name, const QString &newName);
    void remove(const QString &name);
    // Marks `name` as the set to open with (the only one); an empty name
    // clears the mark: the screen opens with its defaults.
    void setOpening(const QString &name);

    // The name as saved, or an Error saying why it cannot be one.
    static QString checkedName(const QString &name);

private:
    int nextUse() const;

    QSqlDatabase m_db;
    QString m_operator;
};
