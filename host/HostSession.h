#pragma once

#include "host/LocalCache.h"
#include "services/vrx/SessionServices.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QWidget>

// The operator's session as the host answers it to the screens: who logged
// in, at which branch, the application server's address, and what comes from
// the database through the local cache (each branch's processing date from
// FILIAL, the code pictures from PARAMGERAL). The verified password is kept
// in memory only, for the screens' server connections, and wiped when the
// session ends.
class HostSession : public SessionServices
{
public:
    struct Identity
    {
        QString operatorCode;
        QString operatorName;
        QString branchCode;
        QString branchName;
        bool singleBranch = false;
        QString serverHost;
        int serverPort = 0;
        bool serverTls = false;
        QString serverCaFile;
    };

    HostSession(QSqlDatabase db, Identity identity, QString password);
    ~HostSession() override; // removes itself when installed; wipes the password

    HostSession(const HostSession &) = delete;
    HostSession &operator=(const HostSession &) = delete;

    void install(); // makes it SessionServices::current()
    void uninstall(); // only when it is the one installed

    const Identity &identity() const { return m_identity; }
    void setMainForm(QWidget *window) { m_mainForm = window; }
    LocalCache &localCache() { return m_cache; }

    bool moduFili() const override { return m_identity.singleBranch; }
    QString filiProc() const override { return m_identity.branchCode; }
    QString operador() const override { return m_identity.operatorCode; }
    // Throws std::runtime_error for a branch that is not in FILIAL or has no date.
    QDate dataProc(const QString &branch) const override;
    QString webURL() const override { return m_identity.serverHost; }
    int webPort() const override { return m_identity.serverPort; }
    bool webTls() const override { return m_identity.serverTls; }
    QString webCaFile() const override { return m_identity.serverCaFile; }
    // Throws std::invalid_argument for a kind other than 0 and 1, and
    // std::runtime_error when PARAMGERAL lacks that picture.
    QString codePicture(int kind) const override;
    void refreshLocalCache(const QStringList &tables) override; // throws std::runtime_error
    QWidget *mainForm() const override { return m_mainForm; }
    QSqlDatabase database() const override { return m_db; }
    QString serverPassword() const override { return m_password; }

    // A database value of a DATE column as a date: Qt's SQLite driver gives
    // text ("2026-03-02", possibly with a time), PostgreSQL a QDate.
    static QDate toDate(const QVariant &value);

private:
    QSqlDatabase m_db;
    Identity m_identity;
    QString m_password;
    // The cache is filled on demand from const accessors.
    mutable LocalCache m_cache;
    QPointer<QWidget> m_mainForm;
};
