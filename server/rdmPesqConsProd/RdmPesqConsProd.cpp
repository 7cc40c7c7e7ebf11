#include "server/rdmPesqConsProd/RdmPesqConsProd.h"

#include "contract/PlanTexts.h"
#include "contract/RemoteMethods.h"
#include "platform/rpc/InternalFailure.h"
#include "platform/rpc/JsonCodec.h"
#include "platform/rpc/ServerResult.h"
#include "server/ServerInstance.h"
#include "server/ServerLog.h"
#include "server/rdmPesqConsProd/ConsumptionPlan.h"
#include "server/rdmPesqConsProd/LookupPackets.h"
#include "server/rdmPesqConsProd/PlanDatabase.h"
#include "server/rdmPesqConsProd/PlanOptions.h"
#include "server/rdmPesqConsProd/PlanPurge.h"
#include "server/rdmPesqConsProd/PlanRequest.h"
#include "server/rdmPesqConsProd/TestPlanPause.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <optional>

using rpc::CallContext;
using rpc::ServerResult;
using rpc::Value;
using Type = rpc::Value::Type;

namespace {

namespace Contract = PesqConsProdContract;

// A session without an operator is refused outright; otherwise an empty argument would equal the
// empty session operator and pass.
bool isSessionOperator(const CallContext &context, const Value &operatorArgument)
{
    return !context.operatorCode.isEmpty() && operatorArgument.toString() == context.operatorCode;
}

// The user reads what the catalog says of an internal fault, with the
// correlation id of the log line that holds the details.
QString failure(const CallContext &context, const char *method, const std::exception &e)
{
    return rpc::reportInternalFailure(QLatin1String(Contract::moduleName) + QLatin1Char('.')
            + QLatin1String(method) + QStringLiteral(" from ") + context.peer,
        QString::fromUtf8(e.what()));
}

// A whole positive number written in digits only.
std::optional<qint64> wholeNumber(const QString &text)
{
    // Eighteen nines still fit a qint64, whose maximum has nineteen digits, so the conversion
    // below cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    // The explicit range admits ASCII digits only, where QChar::isDigit would also take digits of
    // other scripts. Signs and inner blanks are refused too.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const qint64 number = text.toLongLong();
    // "007" gives 7, while "0" and "000" give no number.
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
        return ServerResult::error(PlanTexts::wrongOperator());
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
        return ServerResult::error(PlanTexts::wrongOperator());
    try {
        const SelectionString branches = SelectionString::parse(args.at(0).toString());
        return ServerResult::ok(
            Value(LookupPackets::services(context.database, context.operatorCode, branches)));
    } catch (const std::exception &e) {
        return ServerResult::error(failure(context, "GetServico", e));
    }
}

// Plan calls answer with this bare pair rather than a ServerResult. Success, refusal and failure
// share the shape, and the first text tells them apart: a plan number follows an underscore,
// anything else is a message with an empty list text.
Value planAnswer(const QString &planText, const QString &listText)
{
    return Value(QList<Value> { Value(planText), Value(listText) });
}

// The longest period a plan may cover, and the text that refuses a longer one.
Value getLimPeriodo(int maxPeriodDays)
{
    return ServerResult::ok(Value(QList<Value> {
        Value(qint32(maxPeriodDays)), Value(PlanTexts::periodTooLong(maxPeriodDays)) }));
}

// What a request id names: the method and every argument, as they travel.
QString callSignature(const char *method, const QList<Value> &args)
{
    QJsonArray call { QString::fromLatin1(method) };
    for (const Value &arg : args)
        call.append(rpc::JsonCodec::encodeValue(arg));
    return QString::fromLatin1(QCryptographicHash::hash(
        QJsonDocument(call).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256)
                                   .toHex());
}

QString otherCallRefusal(const QString &requestId)
{
    return QStringLiteral("O identificador de requisição \"%1\" já foi usado com outros "
                          "argumentos: uma nova requisição precisa de um novo identificador.")
        .arg(requestId.left(64));
}

// Plan 42 with list 7 becomes ["_42", "7"]. delConsPlan relies on the underscore, and delLista
// expects the list number without one.
Value answerOfPlan(qint64 plan, qint64 list)
{
    return planAnswer(QStringLiteral("_%1").arg(plan), QString::number(list));
}

// The plan of a request that no other call of the same request id claimed.
Value computePlan(CallContext &context, const PlanRequest &request,
    rpc::CallCancellation &cancellation, ConsumptionPlan::Control control)
{
    const ConsumptionPlan::Outcome outcome
        = ConsumptionPlan::compute(context.database, request, control);
    if (outcome.cancelled)
        return planAnswer(PlanTexts::cancelled(), QString());
    if (!outcome.refusal.isEmpty())
        return planAnswer(outcome.refusal, QString());
    if (!cancellation.finish()) {
        // Cancelled after it was written, before it was answered.
        PlanPurge::deletePlan(context.database, outcome.planNumber, context.operatorCode);
        PlanPurge::deleteProductList(context.database, outcome.listNumber, context.operatorCode);
        return planAnswer(PlanTexts::cancelled(), QString());
    }
    qCDebug(lcServer) << "plan" << outcome.planNumber << "with" << outcome.rows << "rows, list"
                      << outcome.listNumber;
    return answerOfPlan(outcome.planNumber, outcome.listNumber);
}

// A request with an id is recorded for every server (SharedPlanRequests): one
// sent again gets the plan of the first, and a cancel reaches it anywhere.
Value proConsPlan(
    CallContext &context, QList<Value> &args, const ModuleSettings &settings, const char *method)
{
    QString refusal;
    const std::optional<PlanRequest> request
        = PlanRequest::fromArguments(args, context.operatorCode, settings.maxPeriodDays, &refusal);
    if (!request)
        return planAnswer(refusal, QString());
    auto cancellation
        = context.cancellation ? context.cancellation : std::make_shared<rpc::CallCancellation>();
    ConsumptionPlan::Control control { cancellation.get(), settings.testPlanDelayMs,
        settings.testPlanPauses, {} };
    PlanRequestLedger::Key key = PlanRequestLedger::keyOf(context.bearerToken, context.requestId);
    key.signature = callSignature(method, args);
    try {
        if (!settings.shared || key.isNull())
            return computePlan(context, *request, *cancellation, control);
        const qint64 backend = PlanDatabase::forConnection(context.database)->backendProcess();
        const SharedPlanRequests::Claim claim
            = settings.shared->claim(context.database, key, backend, cancellation);
        if (claim.kind == SharedPlanRequests::Claim::Kind::Answered) {
            qCInfo(lcServer) << "plan request sent again: answered with plan" << claim.plan;
            return answerOfPlan(claim.plan, claim.list);
        }
        if (claim.kind == SharedPlanRequests::Claim::Kind::Cancelled)
            return planAnswer(PlanTexts::cancelled(), QString());
        if (claim.kind == SharedPlanRequests::Claim::Kind::OtherCall) {
            qCInfo(lcServer).noquote()
                << "plan request" << key.requestId << "sent again with other arguments: refused";
            return planAnswer(otherCallRefusal(context.requestId), QString());
        }
        const std::shared_ptr<SharedPlanRequests> shared = settings.shared;
        const QSqlDatabase db = context.database;
        control.recordFinished = [shared, db, key](qint64 plan, qint64 list) {
            return shared->finish(db, key, plan, list);
        };
        struct Release
        {
            SharedPlanRequests &shared;
            const QSqlDatabase &db;
            const PlanRequestLedger::Key &key;
            ~Release() { shared.release(db, key); }
        } release { *shared, db, key };
        return computePlan(context, *request, *cancellation, control);
    } catch (const PlanDatabase::Busy &busy) {
        qCWarning(lcServer) << "plan not started:" << busy.what();
        return planAnswer(ConsumptionPlan::busyRefusal(), QString());
    } catch (const std::exception &e) {
        return planAnswer(failure(context, method, e), QString());
    }
}

Value delConsPlan(CallContext &context, QList<Value> &args)
{
    // "_42" deletes plan 42, whereas "42" and "_abc" name no plan and get the same empty answer as
    // a successful deletion. The session's operator is passed on, since the call has no operator
    // argument to compare.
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
    // Unlike delConsPlan, a text that is not a number is an error here, and so is "0". The message
    // quotes at most 20 characters of it.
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

void registerPesqConsProd(rpc::Dispatcher &dispatcher, const ModuleSettings &settings)
{
    auto module = std::make_shared<rpc::RemoteDataModule>(QLatin1String(Contract::moduleName));
    const auto add = [&module](const Contract::Method &method, rpc::Method body) {
        module->addMethod(QLatin1String(method.name), method.types(), std::move(body));
    };
    add(Contract::getGrupFili(), getGrupFili);
    add(Contract::getFiliGrup(), getFiliGrup);
    add(Contract::getServico(), getServico);
    add(Contract::proConsPlan(), [settings](CallContext &context, QList<Value> &args) {
        return proConsPlan(context, args, settings, "ProConsPlan");
    });
    add(Contract::delConsPlan(), delConsPlan);
    add(Contract::delLista(), delLista);
    if (settings.extension) {
        add(Contract::proConsPlanVisoes(), [settings](CallContext &context, QList<Value> &args) {
            return proConsPlan(context, args, settings, "ProConsPlanVisoes");
        });
        const int maxPeriodDays = settings.maxPeriodDays;
        add(Contract::getLimPeriodo(), [maxPeriodDays](CallContext &, QList<Value> &) {
            return getLimPeriodo(maxPeriodDays);
        });
    }
    dispatcher.registerModule(module);
    if (const std::shared_ptr<SharedPlanRequests> shared = settings.shared) {
        dispatcher.addCancelHandler([shared](CallContext &context, const QString &requestId) {
            const PlanRequestLedger::Key key
                = PlanRequestLedger::keyOf(context.bearerToken, requestId);
            return !key.isNull() && shared->cancel(context.database, key, context.operatorCode);
        });
    }
}

namespace {

ServerModule serverModuleWith(bool extension)
{
    auto settings = std::make_shared<ModuleSettings>();
    settings->extension = extension;
    const auto registerMethods
        = [settings](rpc::Dispatcher &dispatcher, const ServerOptions &options) {
              if (settings->testPlanPauses)
                  TestPlanPause::enable();
              settings->shared
                  = std::make_shared<SharedPlanRequests>(options.database, serverInstanceName());
              registerPesqConsProd(dispatcher, *settings);
          };
    return ServerModule { registerMethods,
        { PurgeJob { QStringLiteral("abandoned plans"), purgeAbandonedPlans } },
        planOptions(settings) };
}

} // namespace

ServerModule rdmPesqConsProd::serverModule()
{
    return serverModuleWith(true);
}

ServerModule rdmPesqConsProd::baseServerModule()
{
    return serverModuleWith(false);
}
