#include "host/HostApplication.h"

#include "host/EnvironmentSecret.h"
#include "host/HostSession.h"
#include "host/LoginDialog.h"
#include "host/MainWindow.h"
#include "host/ModuleLoader.h"
#include "host/ScreenCatalog.h"
#include "host/TdtmDBGeral.h"

#include <QApplication>
#include <QFile>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QScreen>
#include <stdexcept>

namespace {

Q_LOGGING_CATEGORY(lcHost, "krd.host")

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// QHostAddress parses numeric addresses only and looks no name up, so "localhost" is compared as
// text; another host name counts as remote even if it resolves to this computer.
bool isLoopback(const QString &host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || QHostAddress(host).isLoopback();
}

QString readPasswordFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Não foi possível ler o arquivo de senha \"%1\": %2")
                 .arg(path, file.errorString()));
    // Loose permissions are only logged; the file is still used.
    if (file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup))
        qCWarning(lcHost).noquote() << "the password file" << path << "can be read by other users";
    // Only the first line counts. The loop strips its line ending in either style, so "abc\r\n"
    // becomes "abc" in two passes, while spaces stay part of the password. A blank first line is
    // refused even when text follows it.
    QString line = QString::fromUtf8(file.readLine());
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    if (line.isEmpty())
        fail(QStringLiteral("O arquivo de senha \"%1\" está vazio.").arg(path));
    return line;
}

} // namespace

HostApplication::HostApplication(HostOptions options)
    : m_options(std::move(options))
{ }

HostApplication::~HostApplication()
{
    shutdown();
}

// A named password file takes precedence, and if it cannot be read or is empty the call throws
// instead of falling back to the environment. False means that neither source was given, and login
// then asks with a dialog; a variable set to nothing still counts as given.
bool HostApplication::presetPassword(const HostOptions &options, QString *password)
{
    if (!options.passwordFile.isEmpty()) {
        *password = readPasswordFile(options.passwordFile);
        return true;
    }
    return takeEnvironmentSecret("KRD_PASSWORD", password);
}

QString HostApplication::windowTitle(const OperatorLogin::Result &login, bool singleBranch)
{
    QString title = QStringLiteral("%1 - Operador %2 (%3) - Filial %4 (%5)")
                        .arg(QApplication::applicationDisplayName(), login.operatorCode,
                            login.operatorName, login.branchCode, login.branchName);
    if (singleBranch)
        title += QStringLiteral(" - módulo de uma filial");
    return title;
}

// Failed comes with a text in `error`; Cancelled leaves `error` untouched. Both end in shutdown,
// so a half-built host is not left behind.
HostApplication::StartResult HostApplication::start(QString *error)
{
    try {
        if (m_options.databaseUrl.isEmpty())
            fail(QStringLiteral("Banco de dados não informado: use --db URL "
                                "(sqlite:ARQUIVO ou postgresql://USUARIO@HOST:PORTA/BANCO)."));
        // login reads the operators through this module's database, so it must be open first.
        m_dataModule = std::make_unique<TdtmDBGeral>();
        m_dataModule->open(m_options.databaseUrl);

        OperatorLogin::Result accepted;
        QString password;
        const StartResult result = login(&accepted, &password, error);
        if (result != StartResult::Started) {
            shutdown();
            return result;
        }
        buildSession(accepted, std::move(password));
        password.fill(QChar(0));
        return StartResult::Started;
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        shutdown();
        return StartResult::Failed;
    }
}

HostApplication::StartResult HostApplication::login(
    OperatorLogin::Result *result, QString *password, QString *error)
{
    const OperatorLogin check(m_dataModule->database());
    // With a preset password there is no dialog to ask for the operator, so the code must come
    // from the options, and a single refused attempt ends the start.
    if (presetPassword(m_options, password)) {
        if (m_options.operatorCode.isEmpty())
            fail(QStringLiteral("Operador não informado: use --operator CODIGO."));
        *result = check.verify(m_options.operatorCode, *password, m_options.branchCode);
        if (!result->ok) {
            password->fill(QChar(0));
            *error = result->error;
            return StartResult::Failed;
        }
        return StartResult::Started;
    }

    qCInfo(lcHost) << "asking for the operator's password";
    // The callback answers the dialog with an empty text for an accepted login and with the reason
    // otherwise. It writes `result` at each attempt, so after acceptance that holds the verified
    // operator and branch.
    LoginDialog dialog(m_options.operatorCode, [&](const QString &oper, const QString &typed) {
        *result = check.verify(oper, typed, m_options.branchCode);
        return result->ok ? QString() : result->error;
    });
    // A dialog closed with a message still standing counts as a failure with that message; closed
    // without one, it is the operator's own cancellation.
    if (dialog.exec() != QDialog::Accepted) {
        if (!dialog.message().isEmpty()) {
            *error = dialog.message();
            return StartResult::Failed;
        }
        return StartResult::Cancelled;
    }
    *password = dialog.takePassword();
    return StartResult::Started;
}

HostSession::Identity HostApplication::sessionIdentity(
    const OperatorLogin::Result &login, const HostOptions &options)
{
    HostSession::Identity identity;
    identity.operatorCode = login.operatorCode;
    identity.operatorName = login.operatorName;
    identity.branchCode = login.branchCode;
    identity.branchName = login.branchName;
    identity.singleBranch = options.singleBranch;
    identity.serverHost = options.serverHost;
    identity.serverPort = options.serverPort;
    identity.serverTls = options.serverTls;
    identity.serverCaFile = options.serverCaFile;
    // This only warns, and the session goes on. TLS or a loopback host skips it.
    if (!identity.serverTls && !isLoopback(identity.serverHost))
        qCWarning(lcHost).noquote()
            << "the application server" << identity.serverHost
            << "is not on this computer and is reached over plain HTTP: the operator's password "
               "and session travel in the clear (use --server https://HOST:PORT)";
    return identity;
}

void HostApplication::buildSession(const OperatorLogin::Result &login, QString password)
{
    const HostSession::Identity identity = sessionIdentity(login, m_options);
    m_session
        = std::make_unique<HostSession>(m_dataModule->database(), identity, std::move(password));

    // What every screen needs must be in the database: better said now than
    // when a screen opens.
    m_session->dataProc(identity.branchCode);
    m_session->codePicture(0);
    m_session->codePicture(1);
    // If a lookup above throws, control goes to the handler in start and the session is never
    // installed.
    m_session->install();

    m_loader = std::make_unique<ModuleLoader>(m_options.effectiveModulesDir());
    m_mainWindow = std::make_unique<MainWindow>(*m_loader);
    m_mainWindow->setScreens(ScreenCatalog::entries(m_loader->modulesDir()));
    m_title = windowTitle(login, m_options.singleBranch);
    m_mainWindow->setSessionText(m_title, statusText());
    m_session->setMainForm(m_mainWindow.get());
    qCInfo(lcHost).noquote() << "session started: operator" << identity.operatorCode << "branch"
                             << identity.branchCode << "server" << identity.serverHost
                             << identity.serverPort;
}

QString HostApplication::statusText() const
{
    const HostSession::Identity &who = m_session->identity();
    return QStringLiteral(
        "Operador: %1 - %2   Filial: %3 - %4   Processamento: %5   Servidor: %6%7:%8   Banco: %9")
        .arg(who.operatorCode, who.operatorName, who.branchCode, who.branchName,
            m_session->dataProc(who.branchCode).toString(QStringLiteral("dd/MM/yyyy")),
            who.serverTls ? QStringLiteral("https://") : QString(), who.serverHost)
        .arg(who.serverPort)
        .arg(m_dataModule->url().redacted());
}

void HostApplication::showMainWindow()
{
    // There is no window before a successful start or after shutdown.
    if (!m_mainWindow)
        return;
    // Without a window manager (a virtual display) "maximized" means nothing,
    // so the window is also given the screen's size itself.
    if (const QScreen *screen = m_mainWindow->screen())
        m_mainWindow->setGeometry(screen->availableGeometry());
    m_mainWindow->showMaximized();
    if (!m_options.openScreen.isEmpty())
        m_loader->openGuarded(m_options.openScreen);
}

// May run twice, as after a failed start and again from the destructor: each part is tested or
// reset, and resetting an empty pointer does nothing. The window's children go before the modules
// are finalized, the window before the loader it was built on, and the session before the data
// module whose database it was given.
void HostApplication::shutdown()
{
    if (m_mainWindow)
        m_mainWindow->destroyChildren();
    if (m_loader)
        m_loader->finalizeAll();
    m_mainWindow.reset();
    m_loader.reset();
    m_session.reset();
    m_dataModule.reset();
}
