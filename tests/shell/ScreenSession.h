#pragma once

#include "services/vrx/SessionServices.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>

class QMainWindow;
class QMdiArea;

// The host's side of the session for the screen's tests, installed for its
// lifetime: an MDI main window, the operator and branch that the test sets,
// and what the host reads from the database (processing dates from FILIAL,
// code pictures from PARAMGERAL) read from the test's demo database.
// It counts the reads of the server address and records cache refreshes;
// failModuFili, failDataProc and failRefresh make the next calls of those
// throw.
class ScreenSession : public SessionServices
{
public:
    explicit ScreenSession(const QString &databaseFile);
    ~ScreenSession() override;

    QMainWindow *mainWindow() const { return m_mainWindow.get(); }
    QMdiArea *mdiArea() const;

    bool moduFili() const override;
    QString filiProc() const override { return branch; }
    QString operador() const override { return operatorCode; }
    QDate dataProc(const QString &branchCode) const override;
    QString webURL() const override;
    int webPort() const override;
    QString codePicture(int kind) const override;
    void refreshLocalCache(const QStringList &tables) override;
    QWidget *mainForm() const override;
    QSqlDatabase database() const override { return m_db; }
    QString serverPassword() const override { return password; }

    bool singleBranch = false;
    QString branch = QStringLiteral("0001");
    QString operatorCode = QStringLiteral("SUPERV");
    QString password = QStringLiteral("supervisor");
    QString serverHost = QStringLiteral("127.0.0.1");
    int serverPort = 0;

    mutable int serverAddressReads = 0; // webURL() calls
    QList<QStringList> refreshed;
    mutable int failModuFili = 0; // so many next moduFili() calls throw
    mutable int failDataProc = 0; // so many next dataProc() calls throw
    int failRefresh = 0; // so many next refreshLocalCache() calls throw

    static QString moduFiliFailure() { return QStringLiteral("Sessão sem módulo definido."); }
    static QString dataProcFailure()
    {
        return QStringLiteral("Data de processamento indisponível.");
    }
    static QString refreshFailure() { return QStringLiteral("Cache local indisponível."); }

private:
    QString m_connectionName;
    QSqlDatabase m_db;
    std::unique_ptr<QMainWindow> m_mainWindow;
    SessionServices *m_previous = nullptr;
};
