#pragma once

#include "request/ConsumptionRequest.h"
#include "request/RequestRules.h"

#include <QString>
#include <QStringList>

// What krd-report was asked to run: one stored report of the consumption
// screen, for one operator at one branch, written to one file. Read from the
// command line only (a scheduled run states everything it depends on).
struct BatchOptions
{
    QString databaseUrl;
    QString serverHost;
    int serverPort = 0;
    bool serverTls = false; // https://HOST:PORT
    QString serverCaFile; // certificates to trust for https; empty: the system's
    QString operatorCode;
    QString branchCode; // empty: the operator's first branch, as at the host's login
    QString passwordFile; // empty: KRD_PASSWORD, else asked on the terminal
    QString reportName;
    QString dateFrom; // as typed, DD/MM/YYYY; the screen's checks apply
    QString dateTo;
    QString period; // a name of RequestPeriod instead of the dates; empty: the dates
    QString groupCode;
    QStringList branches; // empty: all (of the group, when one is given)
    QStringList services; // keys CDFILIAL + CDSERVFILI; empty: all
    QStringList products; // CDPRODUTO or the product's tree code; empty: all
    QString dishFrom;
    QString dishTo;
    QString kinds = QStringLiteral("CPF"); // letters of the kinds: C Cardápio, P Per Capita, F Fixo
    bool orderByName = false;
    QString outFile;
    bool textPages = false; // a .txt in pages with headings and form feeds
    bool scope = false; // print the request's scope (RequestScope) instead of a report
    QString filters; // the name of one of the operator's saved filter sets; empty: none
    QStringList given; // the long names of the options on the command line
    bool perBranch = false; // one file per branch, outFile naming it by branchField
    static constexpr char branchField[] = "{filial}";

    // Reads `arguments` (arguments.first() is the program). Returns false with
    // a usage message in `error` when an option is missing, unknown or
    // malformed; with `helpText` set the command line asked for --help or
    // --version instead.
    static bool parse(
        const QStringList &arguments, BatchOptions *options, QString *error, QString *helpText);
    // "0001, 0002,,0003" -> { "0001", "0002", "0003" }
    static QStringList splitList(const QString &text);

    // The request the options ask for, its period from `processingDate` (the
    // session branch's) when a name was given; the lists "all" or "Lista"
    // with nothing picked yet (the form's pickers take the keys).
    ConsumptionRequest request(const QDate &processingDate) const;
    // `saved` (a saved set's request, its lists as picked) with the fields
    // of the options given on the command line in place of the set's.
    ConsumptionRequest over(ConsumptionRequest saved, const QDate &processingDate) const;
    // The option a fault of the request's rules is at, "--from"; empty for
    // none.
    QString optionOf(const RequestRules::Fault &fault) const;
};
