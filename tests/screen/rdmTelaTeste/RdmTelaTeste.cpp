#include "tests/screen/rdmTelaTeste/RdmTelaTeste.h"

#include "platform/rpc/RemoteDataModule.h"

#include <QCommandLineParser>
#include <memory>
#include <stdexcept>

namespace {

const QString greetingOption = QStringLiteral("tela-teste-saudacao");

void registerModule(rpc::Dispatcher &dispatcher, const QString &greeting)
{
    auto module = std::make_shared<rpc::RemoteDataModule>(QStringLiteral("KRD99001.rdmTelaTeste"));
    module->addMethod(QStringLiteral("Saudacao"), { rpc::Value::Type::BStr },
        [greeting](rpc::CallContext &context, QList<rpc::Value> &args) {
            const QString operatorCode = args.at(0).toString();
            if (operatorCode != context.operatorCode)
                throw std::runtime_error("Operador não corresponde à sessão.");
            return rpc::Value(QStringLiteral("%1, %2.").arg(greeting, operatorCode));
        });
    dispatcher.registerModule(module);
}

} // namespace

ServerModule rdmTelaTeste::serverModule()
{
    auto greeting = std::make_shared<QString>(QStringLiteral("Olá"));
    ServerModule module;
    module.registerMethods = [greeting](rpc::Dispatcher &dispatcher, const ServerOptions &) {
        registerModule(dispatcher, *greeting);
    };
    module.options.add = [](QCommandLineParser &parser) {
        parser.addOption({ greetingOption,
            QStringLiteral("The greeting of the test screen's Saudacao (default \"Olá\")."),
            QStringLiteral("TEXT") });
    };
    module.options.read = [greeting](const QCommandLineParser &parser, QString *error) {
        if (!parser.isSet(greetingOption))
            return true;
        *greeting = parser.value(greetingOption).trimmed();
        if (greeting->isEmpty())
            *error = QStringLiteral("--%1 must not be blank").arg(greetingOption);
        return !greeting->isEmpty();
    };
    return module;
}
