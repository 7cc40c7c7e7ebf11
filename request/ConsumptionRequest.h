#pragma once

#include "services/vrx/TDBPicture.h"

#include <QDate>
#include <QString>

// One request of the consumption screen, as a value: what the form's
// controls hold (requestOfForm) or what krd-report's options say. The rules
// (RequestRules), the plan's arguments (PlanArguments), the report's
// parameters (ReportParameters) and the filters block (FilterTexts) are all
// read from it.
struct ConsumptionRequest
{
    // An all-or-list filter: "Todas"/"Todos", or "Lista" with the selection
    // string the picker left (empty when nothing was picked).
    struct ListChoice
    {
        bool all = true;
        QString selection;
    };
    enum class Order { Unset, Code, Alphabetical };

    QString reportName;
    QString dateFromText; // as the date editor shows it, dd/MM/yyyy
    QString dateToText;
    QDate dateFrom; // invalid when the text is blank or no date
    QDate dateTo;
    QString groupCode; // as typed, untrimmed; blank for none
    QString groupName;
    ListChoice branches;
    ListChoice services;
    ListChoice products;
    QString dishFrom; // as typed, untrimmed
    QString dishTo;
    QString dishFromName;
    QString dishToName;
    bool menu = true; // Cardápio
    bool perCapita = true;
    bool fixed = true;
    Order order = Order::Code;
};

// What a request is read against: the operator's session.
struct RequestContext
{
    QString operatorCode;
    QString sessionBranch;
    bool singleBranch = false; // the host runs for one branch only
    TDBPicture productPicture;
    TDBPicture dishPicture;
};
