#include "server/rdmPesqConsProd/PlanRequest.h"

#include "contract/PlanTexts.h"
#include "contract/ProConsPlanArguments.h"

namespace {

// Reads one date argument and checks it against its "yyyymmdd" text.
std::optional<QDate> checkedDate(
    const QDate &date, const QString &written, const QString &which, QString *refusal)
{
    if (!date.isValid()) {
        *refusal = QStringLiteral("Data %1 inválida.").arg(which);
        return std::nullopt;
    }
    const QDate fromText = QDate::fromString(written, QStringLiteral("yyyyMMdd"));
    if (written.size() != 8 || !fromText.isValid()) {
        *refusal = QStringLiteral("Texto da data %1 inválido: \"%2\" (esperado aaaammdd).")
                       .arg(which, written.left(20));
        return std::nullopt;
    }
    if (fromText != date) {
        *refusal = QStringLiteral("Data %1 %2 não confere com o texto \"%3\".")
                       .arg(which, date.toString(QStringLiteral("dd/MM/yyyy")), written);
        return std::nullopt;
    }
    return date;
}

bool readKinds(const QString &code, PlanRequest &request, QString *refusal)
{
    // The size is tested first, so the indexing after it cannot run past a shorter text. Letters
    // are compared exactly, so "cfp" is refused.
    const bool wellFormed = code.size() == 3
        && (code[0] == QLatin1Char('C') || code[0] == QLatin1Char('X'))
        && (code[1] == QLatin1Char('F') || code[1] == QLatin1Char('X'))
        && (code[2] == QLatin1Char('P') || code[2] == QLatin1Char('X'));
    if (!wellFormed) {
        *refusal
            = QStringLiteral("Tipo de consumo inválido: \"%1\" (esperado C ou X, F ou X, P ou X).")
                  .arg(code.left(20));
        return false;
    }
    request.menu = code[0] == QLatin1Char('C');
    request.fixed = code[1] == QLatin1Char('F');
    request.perCapita = code[2] == QLatin1Char('P');
    // "XXX" passes the format test but selects no kind, which would leave nothing to plan.
    if (!request.menu && !request.fixed && !request.perCapita) {
        *refusal = QStringLiteral("Tipo de Consumo deve ser informado.");
        return false;
    }
    return true;
}

bool readFixedArguments(const ProConsPlanArguments &args, PlanRequest &request, QString *refusal)
{
    const QString &basis = args.basis;
    if (basis != QLatin1String("P")) {
        *refusal = QStringLiteral(
            "Base de cálculo inválida: \"%1\" (use \"P\", quantidades planejadas).")
                       .arg(basis.left(20));
        return false;
    }
    request.percentage = args.percentage;
    if (request.percentage < 0) {
        *refusal = QStringLiteral("Percentual de acréscimo deve ser maior ou igual a zero.");
        return false;
    }
    if (request.percentage > PlanRequest::maxPercentage) {
        *refusal = QStringLiteral("Percentual de acréscimo deve ser menor ou igual a %1.")
                       .arg(PlanRequest::maxPercentage);
        return false;
    }
    const QString &rounding = args.rounding;
    if (rounding != QLatin1String("N") && rounding != QLatin1String("S")) {
        *refusal = QStringLiteral("Arredondamento inválido: \"%1\" (use \"N\" ou \"S\").")
                       .arg(rounding.left(20));
        return false;
    }
    request.roundUp = rounding == QLatin1String("S");
    return true;
}

bool readPeriod(
    const ProConsPlanArguments &args, int maxPeriodDays, PlanRequest &request, QString *refusal)
{
    const std::optional<QDate> initial
        = checkedDate(args.initialDate, args.initialText, QStringLiteral("inicial"), refusal);
    if (!initial)
        return false;
    const std::optional<QDate> final
        = checkedDate(args.finalDate, args.finalText, QStringLiteral("final"), refusal);
    if (!final)
        return false;
    request.initialDate = *initial;
    request.finalDate = *final;
    if (request.finalDate < request.initialDate) {
        *refusal = QStringLiteral("Data inicial deve ser menor ou igual a data final.");
        return false;
    }
    if (request.days() > maxPeriodDays) {
        *refusal = PlanTexts::periodTooLong(maxPeriodDays);
        return false;
    }
    return true;
}

bool readSelections(const ProConsPlanArguments &args, PlanRequest &request, QString *refusal)
{
    request.products = SelectionString::parse(args.products);
    request.allBranches = args.allBranches;
    request.group = args.group.trimmed();
    request.branches = SelectionString::parse(args.branches);
    request.allServices = args.allServices;
    request.services = SelectionString::parse(args.services);
    if (!request.allBranches && request.branches.isEmpty()) {
        *refusal = QStringLiteral("Filial deve ser informada.");
        return false;
    }
    if (!request.allServices && request.services.isEmpty()) {
        *refusal = QStringLiteral("Serviço deve ser informado.");
        return false;
    }
    if (request.products.isEmpty()) {
        *refusal = QStringLiteral("Produto deve ser informado.");
        return false;
    }
    return true;
}

// Without the sixteenth argument the plan has what ProConsPlan writes.
bool readViews(const QList<rpc::Value> &values, const ProConsPlanArguments &args,
    PlanRequest &request, QString *refusal)
{
    if (values.size() <= PlanRequest::argumentCount)
        return true;
    const std::optional<PlanViewSet> views = PlanViewSet::parse(args.views, refusal);
    if (!views)
        return false;
    request.views = *views;
    return true;
}

} // namespace

// The inverse of readKinds: menu and per capita without fixed give "CXP".
QString PlanRequest::kindCode() const
{
    QString code;
    code += menu ? QLatin1Char('C') : QLatin1Char('X');
    code += fixed ? QLatin1Char('F') : QLatin1Char('X');
    code += perCapita ? QLatin1Char('P') : QLatin1Char('X');
    return code;
}

std::optional<PlanRequest> PlanRequest::fromArguments(const QList<rpc::Value> &values,
    const QString &sessionOperator, int maxPeriodDays, QString *refusal)
{
    const ProConsPlanArguments args = ProConsPlanArguments::fromValues(values);
    PlanRequest request;
    request.operatorCode = args.operatorCode;
    if (sessionOperator.isEmpty() || request.operatorCode != sessionOperator) {
        *refusal = PlanTexts::wrongOperator();
        return std::nullopt;
    }
    if (!readPeriod(args, maxPeriodDays, request, refusal)
        || !readKinds(args.kindCode, request, refusal)
        || !readFixedArguments(args, request, refusal) || !readSelections(args, request, refusal)
        || !readViews(values, args, request, refusal))
        return std::nullopt;
    return request;
}
