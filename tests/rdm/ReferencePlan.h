#pragma once

#include <QDate>
#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

// What a consumption plan must hold, computed in C++ from the demo tables
// read row by row: the test's own reading of the rules, independent of the
// server's SQL. Rows are keyed "branch|kind|dish|product", or by service
// "branch|service|kind|product" (dishes summed).
class ReferencePlan
{
public:
    struct Filter
    {
        QDate initial;
        QDate final;
        QString kinds = QStringLiteral("CFP");
        int percentage = 0;
        QSet<QString> branches;
        QSet<QString> services; // CDCHAVE keys; empty: every service of the branches
        QSet<QString> products; // empty: every leaf product
        bool byService = false; // the plan by service (CONSPLANSERV)
    };

    static QMap<QString, double> compute(QSqlDatabase db, const Filter &filter);

    // The rows of plan `plan` as the server wrote them, in the same form.
    static QMap<QString, double> planRows(QSqlDatabase db, qint64 plan);
    // The rows of the plan by service of plan `plan` as the server wrote them.
    static QMap<QString, double> serviceRows(QSqlDatabase db, qint64 plan);
};
