#include "server/rdmPesqConsProd/RdmPesqConsProd.h"

#include "platform/rpc/InternalFailure.h"
#include "platform/rpc/ServerResult.h"
#include "server/ServerLog.h"
#include "server/rdmPesqConsProd/ConsumptionPlan.h"
#include "server/rdmPesqConsProd/LookupPackets.h"
#include "server/rdmPesqConsProd/PlanPurge.h"
#include "server/rdmPesqConsProd/PlanRequest.h"

#include <optional>

using rpc::CallContext;
using rpc::ServerResult;
using rpc::Value;
using Type = rpc::Value::Type;

namespace {

const QString moduleName = QStringLiteral("KRD06300.rdmPesqConsProd");

QString wrongOperator()
{
    return QStringLiteral("Operador não corresponde à sessão.");
}

bool isSessionOperator(const CallContext &context, const Value &operatorArgument)
{
    return !context.operatorCode.isEmpty() && operatorArgument.toString() == context.operatorCode;
}

// The user reads what the catalog says of an internal fault, with the
// correlation id of the log line that holds the details.
QString failure(const CallContext &context, const char *method, const std::exception &e)
{
    return rpc::reportInternalFailure(moduleName + QLatin1Char('.') + QLatin1String(method)
            + QStringLiteral(" from ") + context.peer,
        QString::fromUtf8(e.what()));
}

// A whole positive number written in digits only.
std::optional<qint64> wholeNumber(const QString &text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const qint64 number = text.toLongLong();
    return number > 0 ? std::optional<qint64>(number) : std::nullopt;
}

Value getGrupFili(CallContext &context, QList<Value> &)
{
    try {
        return ServerResult::ok(Value(LookupPackets::groups(context.database)));
    } catch (const std::exception &e) {
        return ServerResult::error(failure(context, "GetGrupFili", e));
    }
}

Value getFiliGrup(CallContext &context, QList<Value> &args)
{
    if (!isSessionOperator(context, args.at(3)))
        return ServerResult::error(wrongOperator());
    try {
        const bool all = args.at(2).toString() == QLatin1String("T");
        return ServerResult::ok(Value(LookupPackets::groupBranches(context.database,
            context.operatorCode, args.at(0).toString().trimmed(), args.at(1).toString(), all)));
    } catch (const std::exception &e) {
        return ServerResult::error(failure(context, "GetFiliGrup", e));
    }
}

Value getServico(CallContext &context, QList<Value> &args)
{
    if (!isSessionOperator(context, args.at(1)))
        return ServerResult::error(wrongOperator());
    try {
        const SelectionString branches = SelectionString::parse(args.at(0).toString());
        return ServerResult::ok(
            Value(LookupPackets::services(context.database, context.operatorCode, branches)));
    } catch (const std::exception &e) {
        return ServerResult::error(failure(context, "GetServico", e));
    }
}

Value planAnswer(const QString &planText, const QString &listText)
{
    return Value(QList<Value> { Value(planText), Value(listText) });
}

// The longest period a plan may cover, and the text that refuses a longer one.
Value getLimPeriodo(int maxPeriodDays)
{
    return ServerResult::ok(Value(QList<Value> {
        Value(qint32(maxPeriodDays)), Value(PlanRequest::periodTooLong(maxPeriodDays)) }));
}

// What undoes a plan that a cancel reaches after it was answered.
rpc::CallCancellation::Undo removal(qint64 plan, qint64 list, const QString &operatorCode)
{
    return [plan, list, operatorCode](QSqlDatabase db) {
        try {
            PlanPurge::deletePlan(db, plan, operatorCode);
            PlanPurge::deleteProductList(db, list, operatorCode);
            qCInfo(lcServer) << "plan" << plan << "and list" << list << "removed: cancelled";
        } catch (const std::exception &e) {
            qCWarning(lcServer) << "cancelled plan" << plan << "not removed:" << e.what();
        }
    };
}

Value proConsPlan(CallContext &context, QList<Value> &args, int maxPeriodDays, int testDelayMs)
{
    QString refusal;
    const std::optional<PlanRequest> request
        = PlanRequest::fromArguments(args, context.operatorCode, maxPeriodDays, &refusal);
    if (!request)
        return planAnswer(refusal, QString());
    rpc::CallCancellation fallback;
    rpc::CallCancellation &cancellation = context.cancellation ? *context.cancellation : fallback;
    try {
        const ConsumptionPlan::Outcome outcome
            = ConsumptionPlan::compute(context.database, *request, { &cancellation, testDelayMs });
        if (outcome.cancelled)
            return planAnswer(cancelledPlanText(), QString());
        if (!outcome.refusal.isEmpty())
            return planAnswer(outcome.refusal, QString());
        const auto undo = removal(outcome.planNumber, outcome.listNumber, context.operatorCode);
        if (!cancellation.finish(undo)) {
            // Cancelled after it was written, before it was answered.
            undo(context.database);
            return planAnswer(cancelledPlanText(), QString());
        }
        qCDebug(lcServer) << "plan" << outcome.planNumber << "with" << outcome.rows << "rows, list"
                          << outcome.listNumber;
        return planAnswer(
            QStringLiteral("_%1").arg(outcome.planNumber), QString::number(outcome.listNumber));
    } catch (const std::exception &e) {
        return planAnswer(failure(context, "ProConsPlan", e), QString());
    }
}

Value delConsPlan(CallContext &context, QList<Value> &args)
{
    const QString text = args.at(0).toString();
    if (!text.startsWith(QLatin1Char('_')))
        return Value(QString());
    const std::optional<qint64> plan = wholeNumber(text.mid(1).trimmed());
    if (!plan)
        return Value(QString());
    try {
        PlanPurge::deletePlan(context.database, *plan, context.operatorCode);
        return Value(QString());
    } catch (const std::exception &e) {
        return Value(failure(context, "DelConsPlan", e));
    }
}

Value delLista(CallContext &context, QList<Value> &args)
{
    const QString text = args.at(0).toString().trimmed();
    if (text.isEmpty())
        return ServerResult::ok(Value());
    const std::optional<qint64> list = wholeNumber(text);
    if (!list)
        return ServerResult::error(
            QStringLiteral("Número de lista de produtos inválido: \"%1\".").arg(text.left(20)));
    try {
        PlanPurge::deleteProductList(context.database, *list, context.operatorCode);
        return ServerResult::ok(Value());
    } catch (const std::exception &e) {
        return ServerResult::error(failure(context, "DelLista", e));
    }
}

} // namespace

QString cancelledPlanText()
{
    return QStringLiteral("Cálculo cancelado pelo usuário.");
}

void registerPesqConsProd(rpc::Dispatcher &dispatcher, int maxPeriodDays, int testPlanDelayMs)
{
    auto module = std::make_shared<rpc::RemoteDataModule>(moduleName);
    module->addMethod(QStringLiteral("GetGrupFili"), {}, getGrupFili);
    module->addMethod(QStringLiteral("GetFiliGrup"),
        { Type::BStr, Type::BStr, Type::BStr, Type::BStr }, getFiliGrup);
    module->addMethod(QStringLiteral("GetServico"), { Type::BStr, Type::BStr }, getServico);
    module->addMethod(QStringLiteral("ProConsPlan"),
        { Type::Date, Type::Date, Type::BStr, Type::BStr, Type::I4, Type::BStr, Type::BStr,
            Type::BStr, Type::BStr, Type::BStr, Type::Bool, Type::BStr, Type::BStr, Type::Bool,
            Type::BStr },
        [maxPeriodDays, testPlanDelayMs](CallContext &context, QList<Value> &args) {
            return proConsPlan(context, args, maxPeriodDays, testPlanDelayMs);
        });
    module->addMethod(QStringLiteral("DelConsPlan"), { Type::BStr }, delConsPlan);
    module->addMethod(QStringLiteral("DelLista"), { Type::BStr }, delLista);
    module->addMethod(QStringLiteral("GetLimPeriodo"), {},
        [maxPeriodDays](CallContext &, QList<Value> &) { return getLimPeriodo(maxPeriodDays); });
    dispatcher.registerModule(module);
}

ServerModule rdmPesqConsProd::serverModule()
{
    const auto registerMethods = [](rpc::Dispatcher &dispatcher, const ServerOptions &options) {
        registerPesqConsProd(dispatcher, options.maxPeriodDays, options.testPlanDelayMs);
    };
    return ServerModule { registerMethods,
        { PurgeJob { QStringLiteral("abandoned plans"), purgeAbandonedPlans } } };
}
