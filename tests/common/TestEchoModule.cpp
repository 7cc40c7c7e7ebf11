/*
 * Builds the module Test.Echo from small lambdas and hands it to the dispatcher once its methods
 * are all added.
 */
#include "tests/common/TestEchoModule.h"

#include "tests/common/TestEchoScreenMethods.h"

#include <stdexcept>

using rpc::CallContext;
using rpc::Value;

void registerTestEcho(rpc::Dispatcher &dispatcher)
{
    auto module = std::make_shared<rpc::RemoteDataModule>(QStringLiteral("Test.Echo"));
    module->addVariadicMethod(
        QStringLiteral("Echo"), [](CallContext &, QList<Value> &args) { return Value(args); });
    module->addVariadicMethod(
        QStringLiteral("WriteBack"), [](CallContext &context, QList<Value> &args) {
            for (qsizetype i = 0; i < args.size(); ++i) {
                // Only text that came by reference changes: "abc" becomes "Wabc", while a number
                // by reference or a text by value stays as it was.
                if (context.argumentByRef.value(i) && args.at(i).type() == Value::Type::BStr)
                    args[i] = Value(QStringLiteral("W") + args.at(i).toString());
            }
            return Value(QString());
        });
    module->addMethod(QStringLiteral("Operator"), {},
        [](CallContext &context, QList<Value> &) { return Value(context.operatorCode); });
    // The lambda names its return type because its body only throws and would otherwise be deduced
    // as void.
    module->addMethod(QStringLiteral("Fail"), { Value::Type::BStr },
        [](CallContext &, QList<Value> &args) -> Value {
            throw std::runtime_error(args.at(0).toString().toStdString());
        });
    addScreenEchoMethods(*module);
    dispatcher.registerModule(module);
}
