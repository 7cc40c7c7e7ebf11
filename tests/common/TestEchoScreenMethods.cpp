#include "tests/common/TestEchoScreenMethods.h"

#include "platform/data/DataPacket.h"
#include "platform/rpc/ServerResult.h"

#include <QHash>
#include <QMutex>
#include <QQueue>
#include <stdexcept>
#include <utility>

using rpc::CallContext;
using rpc::Value;

namespace {

struct OperatorState
{
    QList<Value> calls;
    QHash<QString, QQueue<Value>> answers;
};

QMutex stateMutex;
QHash<QString, OperatorState> states; // by operator

Value ordinaryAnswer(const QString &method)
{
    if (method == QLatin1String("ProConsPlan") || method == QLatin1String("ProConsPlanVisoes"))
        return Value(QList<Value> { Value(QStringLiteral("_0")), Value(QStringLiteral("0")) });
    if (method == QLatin1String("DelConsPlan"))
        return Value(QString());
    return rpc::ServerResult::ok(Value(DataPacket()));
}

Value recordAndAnswer(const QString &method, CallContext &context, QList<Value> &args)
{
    QList<Value> byRefFlags;
    for (qsizetype i = 0; i < args.size(); ++i)
        byRefFlags.append(Value(bool(context.argumentByRef.value(i))));
    // Built before the arguments are rewritten below, so that Calls reports "abc" where the caller
    // gets back "Wabc".
    const Value call(QList<Value> { Value(method), Value(args), Value(byRefFlags) });

    for (qsizetype i = 0; i < args.size(); ++i) {
        if (context.argumentByRef.value(i) && args.at(i).type() == Value::Type::BStr)
            args[i] = Value(QStringLiteral("W") + args.at(i).toString());
    }

    // Kept to the end of the function: state and queued refer into the shared map, and another
    // thread's insert could move its entries.
    QMutexLocker lock(&stateMutex);
    OperatorState &state = states[context.operatorCode];
    state.calls.append(call);
    QQueue<Value> &queued = state.answers[method];
    // Queued answers leave in the order they came; once the queue is empty, the ordinary answer is
    // back.
    return queued.isEmpty() ? ordinaryAnswer(method) : queued.dequeue();
}

} // namespace

void addScreenEchoMethods(rpc::RemoteDataModule &module)
{
    const QStringList screenMethods = { QStringLiteral("GetGrupFili"),
        QStringLiteral("GetFiliGrup"), QStringLiteral("GetServico"), QStringLiteral("ProConsPlan"),
        QStringLiteral("ProConsPlanVisoes"), QStringLiteral("DelConsPlan"),
        QStringLiteral("DelLista") };
    for (const QString &method : screenMethods) {
        module.addVariadicMethod(method, [method](CallContext &context, QList<Value> &args) {
            return recordAndAnswer(method, context, args);
        });
    }
    // The module's extension, so that the form takes the echo for a server
    // that offers it; not recorded.
    module.addMethod(QStringLiteral("GetLimPeriodo"), {}, [](CallContext &, QList<Value> &) {
        return rpc::ServerResult::ok(Value(QList<Value> {
            Value(qint32(366)), Value(QStringLiteral("Período deve ter no máximo 366 dias.")) }));
    });
    module.addVariadicMethod(
        QStringLiteral("Answer"), [](CallContext &context, QList<Value> &args) {
            if (args.size() != 2 || args.at(0).type() != Value::Type::BStr)
                throw std::invalid_argument(
                    "Test.Echo.Answer takes a method name and the answer to queue");
            QMutexLocker lock(&stateMutex);
            states[context.operatorCode].answers[args.at(0).toString()].enqueue(args.at(1));
            return Value(QString());
        });
    module.addMethod(QStringLiteral("Calls"), {}, [](CallContext &context, QList<Value> &) {
        QMutexLocker lock(&stateMutex);
        return Value(std::exchange(states[context.operatorCode].calls, {}));
    });
}
