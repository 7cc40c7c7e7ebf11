#pragma once

#include "platform/rpc/RpcClient.h"
#include "tests/common/TestServer.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A krd-server on loopback over a database of the test's own: a copy of the
// small demo database (SQLite) or a fresh one on the PostgreSQL server of the
// run, with two additions:
//  - every demo operator gets a fresh random password, known only here;
//  - a pilot kitchen, branch "9001", whose few rows make quantities that can
//    be checked by hand (see PlanFixture.cpp).
class PlanFixture
{
public:
    static QString pilotBranch() { return QStringLiteral("9001"); }
    static QString pilotDish() { return QStringLiteral("9990001"); }
    static QDate pilotDay() { return QDate(2026, 3, 2); }

    PlanFixture();
    ~PlanFixture();
    PlanFixture(const PlanFixture &) = delete;
    PlanFixture &operator=(const PlanFixture &) = delete;

    // Prepares the database (a PostgreSQL URL from a TestDatabase, or empty
    // for a copy of the demo SQLite file) and starts the server. False with
    // failure() set when something did not come up.
    bool start(const QString &postgresUrl = QString(), const QStringList &serverArguments = {});
    QString failure() const { return m_failure; }

    QString url() const { return m_url; }
    QSqlDatabase db() const; // the test's own connection
    TestServer &server() { return *m_server; }

    // A client logged in as `operatorCode` (one of the demo operators).
    std::unique_ptr<rpc::Client> client(const QString &operatorCode) const;
    QString password(const QString &operatorCode) const { return m_passwords.value(operatorCode); }

private:
    void setPasswords();
    void addPilotKitchen();

    QTemporaryDir m_dir;
    QString m_url;
    QString m_connectionName;
    QHash<QString, QString> m_passwords;
    std::unique_ptr<TestServer> m_server;
    QString m_failure;
};
