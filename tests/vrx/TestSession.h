/*
 * Gives code that asks SessionServices for session values whatever a test has put into plain
 * public fields. Construction installs the object and keeps the one it replaced, and destruction
 * puts that one back, so nested instances have to end in reverse order of creation.
 */
#pragma once

#include "services/vrx/SessionServices.h"

#include <QHash>
#include <QList>
#include <QStringList>

// A session whose values the test sets, installed for its lifetime.
class TestSession : public SessionServices
{
public:
    TestSession()
        : m_previous(SessionServices::install(this))
    { }
    ~TestSession() override { SessionServices::install(m_previous); }

    bool moduFili() const override { return singleBranch; }
    QString filiProc() const override { return branch; }
    QString operador() const override { return operatorCode; }
    // A code with no entry gives a null QDate.
    QDate dataProc(const QString &code) const override { return processingDates.value(code); }
    QString webURL() const override { return serverHost; }
    int webPort() const override { return serverPort; }
    QString codePicture(int kind) const override { return pictures.value(kind); }
    // Each call adds one list, so a test can check how often a refresh was asked for and with
    // which tables.
    void refreshLocalCache(const QStringList &tables) override { refreshed.append(tables); }
    QWidget *mainForm() const override { return nullptr; }
    // A default-constructed QSqlDatabase is invalid, so queries cannot run through it.
    QSqlDatabase database() const override { return QSqlDatabase(); }
    QString serverPassword() const override { return password; }

    bool singleBranch = false;
    QString branch;
    QString operatorCode;
    QHash<QString, QDate> processingDates;
    QString serverHost;
    int serverPort = 0;
    QHash<int, QString> pictures;
    QList<QStringList> refreshed;
    QString password;

private:
    // Not owned; it has to outlive this object, since the destructor installs it again.
    SessionServices *m_previous;
};
