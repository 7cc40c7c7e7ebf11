#include "contract/RemoteMethods.h"

namespace PesqConsProdContract {

namespace {

using Type = rpc::Value::Type;

QList<Argument> planArguments()
{
    return {
        { "initial date", Type::Date },
        { "final date", Type::Date },
        { "consumption-kind code", Type::BStr },
        { "calculation basis, \"P\"", Type::BStr },
        { "percentage increase, 0", Type::I4 },
        { "rounding, \"N\"", Type::BStr },
        { "product selection", Type::BStr, Passing::Copy },
        { "operator code", Type::BStr },
        { "initial date as yyyymmdd", Type::BStr },
        { "final date as yyyymmdd", Type::BStr },
        { "all branches", Type::Bool },
        { "group of branches", Type::BStr },
        { "branch selection", Type::BStr, Passing::Copy },
        { "all services", Type::Bool },
        { "service selection", Type::BStr, Passing::Kept },
    };
}

} // namespace

QList<rpc::Value::Type> Method::types() const
{
    QList<rpc::Value::Type> result;
    for (const Argument &argument : arguments)
        result.append(argument.type);
    return result;
}

QString Method::qualifiedName() const
{
    return QLatin1String(moduleName) + QLatin1Char('.') + QLatin1String(name);
}

const Method &getGrupFili()
{
    static const Method method { "GetGrupFili", {} };
    return method;
}

const Method &getFiliGrup()
{
    static const Method method { "GetFiliGrup",
        { { "group of branches", Type::BStr }, { "branch, always empty", Type::BStr },
            { "all of the group, always \"T\"", Type::BStr }, { "operator code", Type::BStr } } };
    return method;
}

const Method &getServico()
{
    static const Method method { "GetServico",
        { { "branch selection", Type::BStr, Passing::Copy }, { "operator code", Type::BStr } } };
    return method;
}

const Method &proConsPlan()
{
    static const Method method { "ProConsPlan", planArguments() };
    return method;
}

const Method &delConsPlan()
{
    static const Method method { "DelConsPlan",
        { { "plan text with its \"_\"", Type::BStr, Passing::Copy } } };
    return method;
}

const Method &delLista()
{
    static const Method method { "DelLista",
        { { "product-list number", Type::BStr, Passing::Kept } } };
    return method;
}

QList<Method> baseMethods()
{
    return { getGrupFili(), getFiliGrup(), getServico(), proConsPlan(), delConsPlan(), delLista() };
}

const Method &proConsPlanVisoes()
{
    static const Method method { "ProConsPlanVisoes",
        planArguments() + QList<Argument> { { "plan views", Type::BStr } } };
    return method;
}

const Method &getLimPeriodo()
{
    static const Method method { "GetLimPeriodo", {} };
    return method;
}

QList<Method> extensionMethods()
{
    return { proConsPlanVisoes(), getLimPeriodo() };
}

} // namespace PesqConsProdContract
