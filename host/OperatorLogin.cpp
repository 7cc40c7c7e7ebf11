/*
 * Decides a login in a fixed order: password, then branch, then the operator's right to that
 * branch, stopping at the first refusal. verify() drives the private lookups, each of which runs
 * one parameterized query through run(). A refusal comes back as a Result with its error text,
 * while a database failure is thrown, so callers can tell the two apart.
 */
#include "host/OperatorLogin.h"

#include "db/Credentials.h"

#include <QSqlError>
#include <QSqlQuery>
#include <stdexcept>

namespace {

// Runs a prepared query with its values bound in order; throws on failure.
QSqlQuery run(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(db);
    // The callers read rows once and only forwards, so the driver need not cache the result.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw std::runtime_error(QStringLiteral("Erro ao verificar o acesso do operador: %1")
                                     .arg(query.lastError().text())
                                     .toStdString());
    // Values are matched to the question marks by position, so their order and number must follow
    // the SQL text.
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw std::runtime_error(QStringLiteral("Erro ao verificar o acesso do operador: %1")
                                     .arg(query.lastError().text())
                                     .toStdString());
    // The query is returned positioned before its first row; callers have to call next() before
    // reading a value.
    return query;
}

} // namespace

OperatorLogin::OperatorLogin(QSqlDatabase db)
    : m_db(std::move(db))
{ }

QString OperatorLogin::badCredentialsMessage()
{
    return QStringLiteral("Operador ou senha inválidos.");
}

QString OperatorLogin::unknownBranchMessage(const QString &branch)
{
    return QStringLiteral("Filial \"%1\" não cadastrada.").arg(branch);
}

QString OperatorLogin::branchNotAllowedMessage(const QString &oper, const QString &branch)
{
    return QStringLiteral("O operador %1 não tem acesso à filial %2.").arg(oper, branch);
}

QString OperatorLogin::noBranchMessage(const QString &oper)
{
    return QStringLiteral("O operador %1 não tem acesso a nenhuma filial.").arg(oper);
}

// Callers must go by `ok`: a refused Result can be partly filled. After a wrong password, for
// example, operatorName is set while operatorCode is still empty.
OperatorLogin::Result OperatorLogin::verify(
    const QString &operatorCode, const QString &password, const QString &branch) const
{
    Result result;
    // Only the operator code and the branch are trimmed; spaces in the password count.
    const QString code = operatorCode.trimmed();
    bool found = false;
    const QString stored = storedCredentials(code, &result.operatorName, &found);
    // An unknown operator is checked against a stand-in record, so that both
    // cases cost the same time and give the same message.
    static const QString standIn
        = Credentials::hash(QString(), QByteArrayLiteral("krd-host-no-operator"));
    // Computed before `found` is looked at, so the check runs in both cases. Moving it behind a
    // test of `found` would undo the equal timing.
    const bool passwordMatches = Credentials::verify(password, found ? stored : standIn);
    // An empty password is refused even if the stored record would match it.
    if (!found || !passwordMatches || password.isEmpty()) {
        result.error = badCredentialsMessage();
        return result;
    }
    result.operatorCode = code;

    result.branchCode = branch.trimmed();
    // A branch of blanks counts as none given. The branch chosen here then passes through the same
    // two checks as one that was asked for.
    if (result.branchCode.isEmpty()) {
        result.branchCode = firstBranchOf(code);
        if (result.branchCode.isEmpty()) {
            result.error = noBranchMessage(code);
            return result;
        }
    }
    // A separate flag is needed because a registered branch may have an empty name.
    bool branchFound = false;
    result.branchName = branchName(result.branchCode, &branchFound);
    if (!branchFound) {
        result.error = unknownBranchMessage(result.branchCode);
        return result;
    }
    if (!mayUse(code, result.branchCode)) {
        result.error = branchNotAllowedMessage(code, result.branchCode);
        return result;
    }
    result.ok = true;
    return result;
}

QString OperatorLogin::storedCredentials(
    const QString &operatorCode, QString *name, bool *found) const
{
    QSqlQuery query = run(m_db,
        QStringLiteral("SELECT NMOPERADOR, DSSENHAHASH FROM OPERADOR WHERE CDOPERADOR = ?"),
        { operatorCode });
    *found = query.next();
    // `name` is left untouched for an unknown operator; `found` is what tells that case from an
    // empty stored value.
    if (!*found)
        return QString();
    *name = query.value(0).toString().trimmed();
    return query.value(1).toString();
}

QString OperatorLogin::branchName(const QString &branch, bool *found) const
{
    QSqlQuery query
        = run(m_db, QStringLiteral("SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = ?"), { branch });
    *found = query.next();
    return *found ? query.value(0).toString().trimmed() : QString();
}

bool OperatorLogin::mayUse(const QString &operatorCode, const QString &branch) const
{
    QSqlQuery query
        = run(m_db, QStringLiteral("SELECT 1 FROM FILIOPER WHERE CDOPERADOR = ? AND CDFILIAL = ?"),
            { operatorCode, branch });
    // The existence of a row is the whole answer; its content is not read.
    return query.next();
}

QString OperatorLogin::firstBranchOf(const QString &operatorCode) const
{
    // The join skips assignments to branches that are missing from FILIAL, so such a code is not
    // picked as the default. Only the first row is read: with rows for "0003" and "0001" the
    // result is "0001".
    QSqlQuery query = run(m_db,
        QStringLiteral(
            "SELECT FO.CDFILIAL FROM FILIOPER FO JOIN FILIAL F ON F.CDFILIAL = FO.CDFILIAL"
            " WHERE FO.CDOPERADOR = ? ORDER BY FO.CDFILIAL"),
        { operatorCode });
    return query.next() ? query.value(0).toString() : QString();
}
