#pragma once

#include <QSqlDatabase>
#include <QString>

// Checks an operator's login against the database: the password against the
// stored credentials (OPERADOR.DSSENHAHASH), then the branch (it exists in
// FILIAL and the operator may use it, FILIOPER). Only bound parameters reach
// the SQL. An unknown operator and a wrong password get the same message.
class OperatorLogin
{
public:
    struct Result
    {
        bool ok = false;
        QString error; // the user message when refused
        QString operatorCode;
        QString operatorName;
        QString branchCode; // the branch asked for, or the operator's first one when none was
        QString branchName;
    };

    explicit OperatorLogin(QSqlDatabase db);

    // With an empty `branch`, the first branch (by code) that the operator may
    // use is taken. Throws std::runtime_error when the database cannot be read.
    Result verify(
        const QString &operatorCode, const QString &password, const QString &branch) const;

    static QString badCredentialsMessage(); // "Operador ou senha inválidos."
    static QString unknownBranchMessage(const QString &branch); // "Filial \"X\" não cadastrada."
    static QString branchNotAllowedMessage(const QString &oper, const QString &branch);
    static QString noBranchMessage(const QString &oper);

private:
    QString storedCredentials(const QString &operatorCode, QString *name, bool *found) const;
    QString branchName(const QString &branch, bool *found) const;
    bool mayUse(const QString &operatorCode, const QString &branch) const;
    QString firstBranchOf(const QString &operatorCode) const;

    QSqlDatabase m_db;
};
