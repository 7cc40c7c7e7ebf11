#pragma once

#include "platform/rpc/CallCancellation.h"
#include "platform/rpc/Value.h"
#include "platform/rpc/krdrpc_export.h"

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

namespace rpc {

class RequestMemory;

// What a method receives besides its arguments: the worker thread's own
// database connection and the caller's address (for logs only).
struct CallContext
{
    QSqlDatabase database;
    QString peer;
    // Filled by the server from "Authorization: Bearer TOKEN"; never log it.
    QString bearerToken;
    // Filled by the dispatcher: the operator of the caller's session. A method
    // that is given an operator code checks it against this one.
    QString operatorCode;
    // Filled by the dispatcher: which arguments the caller passed by reference.
    QList<bool> argumentByRef;
    // Filled by the server from "X-Request-Id": the caller's id of this call.
    QString requestId;
    // Filled by the server from "X-Device-Cookie": the device cookie a
    // client shows when it logs in; never log it. A successful login sets
    // issuedDeviceCookie, which the server sends back in the same header.
    QString deviceCookie;
    QString issuedDeviceCookie;
    // Filled by the dispatcher (never null then): the call's cancellation,
    // which a Server.Cancel of the same session with the same id triggers.
    std::shared_ptr<CallCancellation> cancellation;
    // Filled by the server (may be null): the request's share of the
    // server's memory account, which the dispatcher charges with the parsed
    // document and the decoded arguments.
    std::shared_ptr<RequestMemory> memory;
};

// Arguments as the caller sent them. A method writes a by-reference argument
// by assigning to args[i]; the dispatcher sends back every by-reference
// argument whose value the method changed.
using Method = std::function<Value(CallContext &context, QList<Value> &args)>;

// A named set of methods that the server hosts, such as
// "KRD06300.rdmPesqConsProd". Each method declares its parameter types; the
// dispatcher refuses a call whose argument count or types do not match, so a
// method may read its arguments without checking them again. A declared
// parameter also accepts Null where a text may be empty.
class KRDRPC_EXPORT RemoteDataModule
{
public:
    explicit RemoteDataModule(const QString &name);
    virtual ~RemoteDataModule();

    QString name() const { return m_name; }

    struct Signature
    {
        QList<Value::Type> parameters;
        Method method;
        bool variadic = false; // any number of arguments of any type
    };
    void addMethod(const QString &methodName, const QList<Value::Type> &parameters, Method method);
    // A method that checks its arguments itself.
    void addVariadicMethod(const QString &methodName, Method method);
    const Signature *method(const QString &methodName) const; // exact name; nullptr when unknown

private:
    QString m_name;
    QHash<QString, Signature> m_methods;
};

} // namespace rpc
