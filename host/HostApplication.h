#pragma once

#include "host/HostOptions.h"
#include "host/HostSession.h"
#include "host/OperatorLogin.h"

#include <QString>
#include <memory>

class MainWindow;
class ModuleLoader;
class TdtmDBGeral;

// The host's start and shutdown, in order. start(): opens the database
// (dtmDBGeral), logs the operator in (password from --password-file, else the
// environment variable KRD_PASSWORD, else the login dialog), installs the
// session and builds the main window with its "Módulos" menu. At the end,
// shutdown(): closes and deletes every MDI child, runs each loaded package's
// Finalize and unloads it, then removes the session and closes the database.
// The message sink is the caller's: the host's own sink shows message boxes.
class HostApplication
{
public:
    enum class StartResult { Started, Cancelled, Failed };

    explicit HostApplication(HostOptions options);
    ~HostApplication(); // shutdown()

    HostApplication(const HostApplication &) = delete;
    HostApplication &operator=(const HostApplication &) = delete;

    // Failed comes with the user message in `error`; Cancelled (the operator
    // left the login dialog) with none. Nothing stays open unless Started.
    StartResult start(QString *error);
    // Shows the main window and opens the screen asked for with --open, if any.
    void showMainWindow();
    void shutdown();

    HostSession *session() const { return m_session.get(); }
    MainWindow *mainWindow() const { return m_mainWindow.get(); }

    // The password given without the dialog: the first line of the password
    // file, else KRD_PASSWORD (which is then removed from the environment, so
    // that no child process inherits it). Returns false when neither is
    // given; throws std::runtime_error when the file cannot be read or is empty.
    static bool presetPassword(const HostOptions &options, QString *password);

    static QString windowTitle(const OperatorLogin::Result &login, bool singleBranch);
    // Who the accepted login is and where its server is, as the session
    // holds it; warns in the log when the server is reached in the clear
    // across a network.
    static HostSession::Identity sessionIdentity(
        const OperatorLogin::Result &login, const HostOptions &options);

private:
    StartResult login(OperatorLogin::Result *result, QString *password, QString *error);
    void buildSession(const OperatorLogin::Result &login, QString password);
    QString statusText() const;

    HostOptions m_options;
    std::unique_ptr<TdtmDBGeral> m_dataModule;
    std::unique_ptr<HostSession> m_session;
    std::unique_ptr<ModuleLoader> m_loader;
    std::unique_ptr<MainWindow> m_mainWindow;
    QString m_title;
};
