#pragma once

#include "contract/PlanViews.h"
#include "platform/rpc/RpcClient.h"
#include "platform/rpc/Value.h"

#include <QDate>
#include <QString>
#include <optional>

// The methods of "KRD06300.rdmPesqConsProd" called with the wire types
// the screen uses (by-reference strings where the screen passes them so).
class PesqConsProdClient
{
public:
    explicit PesqConsProdClient(rpc::Client &client)
        : m_client(client)
    { }

    // The fifteen values of ProConsPlan; the defaults are what the screen
    // sends for "all" everywhere. Empty date texts are derived from the dates.
    // With `views` set (by default every plan view) the plan is requested by
    // ProConsPlanVisoes with it as the sixteenth value; without, by
    // ProConsPlan, which writes only the plan by branch and dish.
    struct Plan
    {
        QDate initial;
        QDate final;
        QString kinds = QStringLiteral("CFP");
        QString basis = QStringLiteral("P");
        qint32 percentage = 0;
        QString rounding = QStringLiteral("N");
        QString products = QStringLiteral("T");
        QString operatorCode;
        QString initialText;
        QString finalText;
        bool allBranches = true;
        QString group;
        QString branches;
        bool allServices = true;
        QString services;
        std::optional<QString> views = everyView();

        static QString everyView()
        {
            return PlanViews::allTables().join(QLatin1Char(PlanViews::separator));
        }

        static Plan over(const QDate &initial, const QDate &final)
        {
            Plan plan;
            plan.initial = initial;
            plan.final = final;
            return plan;
        }
    };

    rpc::Value getGrupFili();
    rpc::Value getFiliGrup(const QString &group, const QString &operatorCode);
    rpc::Value getServico(const QString &branches, const QString &operatorCode);
    // Element 0 and 1 of the answer.
    QStringList proConsPlan(const Plan &plan);
    QString delConsPlan(const QString &plan);
    rpc::Value delLista(const QString &list);

    static QString method(const char *name);
    // ProConsPlan, or ProConsPlanVisoes when `plan` names views.
    static QString proConsPlanMethod(const Plan &plan);
    static QList<rpc::Argument> proConsPlanArguments(const Plan &plan);

private:
    rpc::Client &m_client;
};
