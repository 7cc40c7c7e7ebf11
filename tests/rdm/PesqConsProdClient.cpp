#include "tests/rdm/PesqConsProdClient.h"

#include "contract/RemoteMethods.h"

using rpc::Argument;
using rpc::Value;

namespace {

Argument byValue(const Value &value)
{
    return Argument { value, false };
}

// The true flag marks the argument as passed by reference. The methods here do not read it back
// after the call.
Argument byRef(const QString &text)
{
    return Argument { Value(text), true };
}

QString dateText(const QString &given, const QDate &date)
{
    // A given text wins, so it may differ from the date sent beside it; otherwise 2 March 2026
    // becomes "20260302".
    return given.isEmpty() ? date.toString(QStringLiteral("yyyyMMdd")) : given;
}

} // namespace

QString PesqConsProdClient::method(const char *name)
{
    return QLatin1String(PesqConsProdContract::moduleName) + QLatin1Char('.') + QLatin1String(name);
}

Value PesqConsProdClient::getGrupFili()
{
    return m_client.call(method("GetGrupFili"));
}

Value PesqConsProdClient::getFiliGrup(const QString &group, const QString &operatorCode)
{
    QList<Argument> args { byValue(Value(group)), byValue(Value(QString())),
        byValue(Value(QStringLiteral("T"))), byValue(Value(operatorCode)) };
    return m_client.call(method("GetFiliGrup"), args);
}

Value PesqConsProdClient::getServico(const QString &branches, const QString &operatorCode)
{
    QList<Argument> args { byRef(branches), byValue(Value(operatorCode)) };
    return m_client.call(method("GetServico"), args);
}

QString PesqConsProdClient::proConsPlanMethod(const Plan &plan)
{
    return method(plan.views ? "ProConsPlanVisoes" : "ProConsPlan");
}

QList<Argument> PesqConsProdClient::proConsPlanArguments(const Plan &plan)
{
    QList<Argument> args {
        byValue(Value::fromDate(plan.initial)),
        byValue(Value::fromDate(plan.final)),
        byValue(Value(plan.kinds)),
        byValue(Value(plan.basis)),
        byValue(Value(plan.percentage)),
        byValue(Value(plan.rounding)),
        byRef(plan.products),
        byValue(Value(plan.operatorCode)),
        byValue(Value(dateText(plan.initialText, plan.initial))),
        byValue(Value(dateText(plan.finalText, plan.final))),
        byValue(Value(plan.allBranches)),
        byValue(Value(plan.group)),
        byRef(plan.branches),
        byValue(Value(plan.allServices)),
        byRef(plan.services),
    };
    // Tests whether views is set, not whether it has text: an empty text is still sent as the
    // sixteenth argument.
    if (plan.views)
        args.append(byValue(Value(*plan.views)));
    return args;
}

QStringList PesqConsProdClient::proConsPlan(const Plan &plan)
{
    QList<Argument> args = proConsPlanArguments(plan);
    const Value answer = m_client.call(proConsPlanMethod(plan), args);
    const QList<Value> &pair = answer.toArray();
    // An answer of another size gives an empty list, so callers check the size before reading the
    // plan string and list number.
    if (pair.size() != 2)
        return {};
    return { pair.at(0).toString(), pair.at(1).toString() };
}

QString PesqConsProdClient::delConsPlan(const QString &plan)
{
    QList<Argument> args { byRef(plan) };
    return m_client.call(method("DelConsPlan"), args).toString();
}

Value PesqConsProdClient::delLista(const QString &list)
{
    QList<Argument> args { byRef(list) };
    return m_client.call(method("DelLista"), args);
}
