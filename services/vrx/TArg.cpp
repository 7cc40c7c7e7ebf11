/*
 * Turns C++ values into the rpc::Value of a call argument and carries a by-reference result back.
 * toArgument() supplies what is sent; after the call, writeBack() stores the returned value in the
 * caller's variable, if there is one.
 */
#include "services/vrx/TArg.h"

#include <stdexcept>

TArg::TArg(const QString &text)
    : m_value(text)
{ }

TArg::TArg(const char *text)
    : m_value(QString::fromUtf8(text))
{ }

TArg::TArg(const QDate &day)
    : m_value(rpc::Value::fromDate(day))
{ }

TArg::TArg(const QDateTime &when)
    : m_value(rpc::Value::fromDateTime(when))
{ }

TArg::TArg(bool flag)
    : m_value(flag)
{ }

TArg::TArg(qint32 number)
    : m_value(number)
{ }

TArg::TArg(rpc::Value value, bool byRef, QString *variable)
    : m_value(std::move(value))
    , m_byRef(byRef)
    , m_variable(variable)
{ }

TArg TArg::Ref(QString *variable)
{
    if (!variable)
        throw std::invalid_argument("TArg::Ref needs the caller's variable, not a null pointer");
    // The variable's present text is sent as the argument's value; the pointer is kept only for
    // writeBack().
    return TArg(rpc::Value(*variable), true, variable);
}

TArg TArg::RefCopy(const QString &value)
{
    // The null variable makes writeBack() drop the result, while the argument still goes out as by
    // reference.
    return TArg(rpc::Value(value), true, nullptr);
}

rpc::Argument TArg::toArgument() const
{
    return rpc::Argument { m_value, m_byRef };
}

void TArg::writeBack(const rpc::Value &value) const
{
    if (m_variable)
        *m_variable = value.toString();
}
