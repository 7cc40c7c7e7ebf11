#pragma once

#include "platform/rpc/RpcClient.h"
#include "platform/rpc/Value.h"
#include "services/vrx/vrx_export.h"

#include <QDate>
#include <QDateTime>
#include <QString>

// One positional argument of a late-bound remote call (TServerObject::Call):
// a string, a date, a boolean, a 32-bit integer, or a string by reference.
// A by-reference string either refers to the caller's own variable
// (TArg::Ref(&field): a value the server writes back is copied into it) or
// carries a temporary copy (TArg::RefCopy(value): a written-back value is
// dropped).
class VRX_EXPORT TArg
{
public:
    TArg(const QString &text);
    TArg(const char *text); // UTF-8; keeps a literal "T" from becoming a boolean
    TArg(const QDate &day); // sent as an automation date (days from 1899-12-30)
    TArg(const QDateTime &when);
    TArg(bool flag);
    TArg(qint32 number);

    // By reference to `variable`, which must outlive the call (not owned;
    // must not be null: throws std::invalid_argument).
    static TArg Ref(QString *variable);
    // By reference to a temporary copy of `value`.
    static TArg RefCopy(const QString &value);

    bool isByRef() const { return m_byRef; }
    rpc::Argument toArgument() const;
    // Copies a written-back value into the caller's variable; a RefCopy or a
    // by-value argument ignores it.
    void writeBack(const rpc::Value &value) const;

private:
    TArg(rpc::Value value, bool byRef, QString *variable);

    rpc::Value m_value;
    bool m_byRef = false;
    QString *m_variable = nullptr;
};
