#pragma once

#include "services/vrx/SessionServices.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>

class QMainWindow;
class QMdiArea;

// The host's side of the operator's session for a test, installed for its
// lifetime in place of the host's. Its values are the test's to set; the
// factories below give the usual ones.
//
// Processing dates and code pictures come from processingDates and pictures;
// with readsDatabase set, the ones missing there are read from database() as
// the host reads them (FILIAL.DTPROCESSO, PARAMGERAL). It counts the reads of
// the server address and records cache refreshes; failModuFili, failDataProc
// and failRefresh make so many next calls of those throw.
class TestSession : public SessionServices
{
public:
    TestSession();
    ~TestSession() override;
    TestSession(const TestSession &) = delete;
    TestSession &operator=(const TestSession &) = delete;

    // The supervisor of the small demo database (SUPERV, password
    // "supervisor") at branch 0001, on the database at `databaseUrl`, opened
    // under `connectionName` and closed with the session.
    static std::unique_ptr<TestSession> demoSupervisor(
        const QString &databaseUrl, const QString &connectionName);
    // The same with what the host gives a screen: an MDI main window as
    // mainForm(), dates and pictures read from the database, the server on
    // loopback at `serverPort`.
    static std::unique_ptr<TestSession> screenHost(const QString &databaseUrl, int serverPort);

    QMainWindow *mainWindow() const { return m_mainWindow.get(); }
    QMdiArea *mdiArea() const;

    bool moduFili() const override;
    QString filiProc() const override { return branch; }
    QString operador() const override { return operatorCode; }
    QDate dataProc(const QString &branchCode) const override;
    QString webURL() const override;
    int webPort() const override { return serverPort; }
    QString codePicture(int kind) const override;
    void refreshLocalCache(const QStringList &tables) override;
    QWidget *mainForm() const override;
    QSqlDatabase database() const override { return db; }
    QString serverPassword() const override { return password; }

    bool singleBranch = false;
    QString branch;
    QString operatorCode;
    QString password;
    QHash<QString, QDate> processingDates;
    QHash<int, QString> pictures;
    QString serverHost;
    int serverPort = 0;
    QSqlDatabase db; // database(); set by the test or opened by a factory
    QWidget *main = nullptr; // mainForm() when there is no main window of its own
    bool readsDatabase = false;

    mutable int serverAddressReads = 0; // webURL() calls
    QList<QStringList> refreshed;
    mutable int failModuFili = 0;
    mutable int failDataProc = 0;
    int failRefresh = 0;

    static QString moduFiliFailure() { return QStringLiteral("Sessão sem módulo definido."); }
    static QString dataProcFailure()
    {
        return QStringLiteral("Data de processamento indisponível.");
    }
    static QString refreshFailure() { return QStringLiteral("Cache local indisponível."); }

private:
    QString readOne(const QString &sql, const QString &key) const;

    QString m_connectionName; // of db when a factory opened it
    std::unique_ptr<QMainWindow> m_mainWindow;
    SessionServices *m_previous = nullptr;
};
