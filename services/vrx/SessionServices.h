#pragma once

#include "services/vrx/vrx_export.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QWidget;

// What a screen module may ask of the host about the operator's session.
// The host installs its implementation at start; tests install their own.
// The library's free functions (ModuFili(), FiliProc(), ...) read it.
class VRX_EXPORT SessionServices
{
public:
    virtual ~SessionServices();

    virtual bool moduFili() const = 0; // host runs for one branch only
    virtual QString filiProc() const = 0; // current branch code
    virtual QString operador() const = 0; // operator code
    virtual QDate dataProc(const QString &branch) const = 0; // processing date of that branch
    virtual QString webURL() const = 0; // application server host
    virtual int webPort() const = 0; // application server port
    // Whether the application server is reached over TLS (https), and the PEM
    // file of the certificates to trust for it (empty: the system's).
    virtual bool webTls() const { return false; }
    virtual QString webCaFile() const { return QString(); }
    virtual QString codePicture(int kind) const = 0; // 0 product, 1 dish, e.g. "99.99.999"
    virtual void refreshLocalCache(const QStringList &tables) = 0;
    virtual QWidget *mainForm() const = 0; // host's main window; may be null
    virtual QSqlDatabase database() const = 0; // the host data module's connection
    // The operator's password as verified at the host's login, kept in memory
    // only, so that server connections can log in (Server.Login). Never log it.
    virtual QString serverPassword() const = 0;

    // The installed session; throws std::logic_error when none is installed.
    static SessionServices &current();
    // Installs `session` (not owned; pass nullptr to remove). Returns the previous one.
    static SessionServices *install(SessionServices *session);
};
