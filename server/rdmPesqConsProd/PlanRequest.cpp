/*
 * Turns the positional argument list of a plan call into one checked PlanRequest, or into a
 * refusal text for the user. fromArguments first matches the operator against the session, then
 * runs the readers for period, kinds, fixed arguments, selections and views in that order. Each
 * reader fills its own part of the shared request and returns false once it has set the refusal,
 * so the first failure ends the reading. The list must hold at least the first fifteen arguments,
 * because only readViews looks at its size.
 */
#include "server/rdmPesqConsProd/PlanRequest.h"

#include "platform/rpc/RpcError.h"

namespace {

using rpc::Value;

// Zero-based positions in the argument list, so InitialDate is 0 and Views is 15. The order is the
// calling convention itself: an enumerator inserted in the middle shifts the position of those
// after it.
enum Argument {
    InitialDate,
    FinalDate,
    KindCode,
    Basis,
    Percentage,
    Rounding,
    Products,
    Operator,
    InitialText,
    FinalText,
    AllBranches,
    Group,
    Branches,
    AllServices,
    Services,
    Views
};

// Reads one date argument and checks it against its "yyyymmdd" text.
std::optional<QDate> checkedDate(
    const Value &value, const Value &text, const QString &which, QString *refusal)
{
    QDate date;
    // A value that cannot be converted leaves `date` null, which is invalid too, so both cases end
    // in the same refusal below.
    try {
        date = value.toDate();
    } catch (const rpc::RpcError &) { }
    if (!date.isValid()) {
        *refusal = QStringLiteral("Data %1 inválida.").arg(which);
        return std::nullopt;
    }
    const QString written = text.toString();
    const QDate fromText = QDate::fromString(written, QStringLiteral("yyyyMMdd"));
    // Eight characters are not enough by themselves: "20240230" has the right length but names no
    // day, so fromText is invalid. The echoed text is cut to 20 characters to keep the message
    // short.
    if (written.size() != 8 || !fromText.isValid()) {
        *refusal = QStringLiteral("Texto da data %1 inválido: \"%2\" (esperado aaaammdd).")
                       .arg(which, written.left(20));
        return std::nullopt;
    }
    // Both dates are valid here, so this compares days: 1 March 2024 sent with the text "20240229"
    // is refused.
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

bool readFixedArguments(const QList<Value> &args, PlanRequest &request, QString *refusal)
{
    const QString basis = args.at(Basis).toString();
    // With a single accepted value there is nothing to keep in the request; the argument is only
    // checked.
    if (basis != QLatin1String("P")) {
        *refusal = QStringLiteral(
            "Base de cálculo inválida: \"%1\" (use \"P\", quantidades planejadas).")
                       .arg(basis.left(20));
        return false;
    }
    request.percentage = args.at(Percentage).toInt();
    if (request.percentage < 0) {
        *refusal = QStringLiteral("Percentual de acréscimo deve ser maior ou igual a zero.");
        return false;
    }
    if (request.percentage > PlanRequest::maxPercentage) {
        *refusal = QStringLiteral("Percentual de acréscimo deve ser menor ou igual a %1.")
                       .arg(PlanRequest::maxPercentage);
        return false;
    }
    const QString rounding = args.at(Rounding).toString();
    if (rounding != QLatin1String("N") && rounding != QLatin1String("S")) {
        *refusal = QStringLiteral("Arredondamento inválido: \"%1\" (use \"N\" ou \"S\").")
                       .arg(rounding.left(20));
        return false;
    }
    // Only "N" and "S" get this far, so anything but "S" means no rounding.
    request.roundUp = rounding == QLatin1String("S");
    return true;
}

bool readPeriod(const QList<Value> &args, int maxPeriodDays, PlanRequest &request, QString *refusal)
{
    // The initial pair is checked before the final one, so when both are wrong the user is told
    // about the initial date.
    const std::optional<QDate> initial = checkedDate(
        args.at(InitialDate), args.at(InitialText), QStringLiteral("inicial"), refusal);
    if (!initial)
        return false;
    const std::optional<QDate> final
        = checkedDate(args.at(FinalDate), args.at(FinalText), QStringLiteral("final"), refusal);
    if (!final)
        return false;
    request.initialDate = *initial;
    request.finalDate = *final;
    // This must come before the length test: a final date one day before the initial one gives
    // days() = -1 + 1 = 0, which would pass the limit.
    if (request.finalDate < request.initialDate) {
        *refusal = QStringLiteral("Data inicial deve ser menor ou igual a data final.");
        return false;
    }
    // days() counts both ends: 1 January to 31 December 2024 is 365 + 1 = 366 days, just within
    // the default limit, and one day more is refused.
    if (request.days() > maxPeriodDays) {
        *refusal = PlanRequest::periodTooLong(maxPeriodDays);
        return false;
    }
    return true;
}

bool readSelections(const QList<Value> &args, PlanRequest &request, QString *refusal)
{
    request.products = SelectionString::parse(args.at(Products).toString());
    request.allBranches = args.at(AllBranches).toBool();
    request.group = args.at(Group).toString().trimmed();
    request.branches = SelectionString::parse(args.at(Branches).toString());
    request.allServices = args.at(AllServices).toBool();
    request.services = SelectionString::parse(args.at(Services).toString());
    // The list matters only when its flag is false, so an empty one beside allBranches is
    // accepted. The group is never required.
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

// Without the sixteenth argument the plan has every view.
bool readViews(const QList<Value> &args, PlanRequest &request, QString *refusal)
{
    // Fifteen arguments give a size of 15, equal to Views, so request.views keeps its default of
    // all views.
    if (args.size() <= Views)
        return true;
    const std::optional<PlanViewSet> views = PlanViewSet::parse(args.at(Views).toString(), refusal);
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

QString PlanRequest::periodTooLong(int maxPeriodDays)
{
    return QStringLiteral("Período deve ter no máximo %1 dias.").arg(maxPeriodDays);
}

std::optional<PlanRequest> PlanRequest::fromArguments(
    const QList<Value> &args, const QString &sessionOperator, int maxPeriodDays, QString *refusal)
{
    PlanRequest request;
    request.operatorCode = args.at(Operator).toString();
    // Without the emptiness test, an empty operator argument would equal an empty session operator
    // and be let through.
    if (sessionOperator.isEmpty() || request.operatorCode != sessionOperator) {
        *refusal = QStringLiteral("Operador não corresponde à sessão.");
        return std::nullopt;
    }
    // The chain stops at the first reader that fails, so a later one cannot overwrite *refusal,
    // and the half-filled request is dropped.
    if (!readPeriod(args, maxPeriodDays, request, refusal)
        || !readKinds(args.at(KindCode).toString(), request, refusal)
        || !readFixedArguments(args, request, refusal) || !readSelections(args, request, refusal)
        || !readViews(args, request, refusal))
        return std::nullopt;
    return request;
}
