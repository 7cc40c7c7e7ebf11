#include "tools/krd-report/BatchRun.h"

#include "form/TfrmPesqConsProd.h"
#include "host/HostApplication.h"
#include "host/HostSession.h"
#include "host/OperatorLogin.h"
#include "host/TdtmDBGeral.h"
#include "platform/widgets/TMaskEdit.h"
#include "platform/widgets/TRadioGroup.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/TDateEditPlus.h"
#include "tools/krd-report/StderrSink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QWidget>
#include <cstdio>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace {

void printError(const QString &text)
{
    std::fprintf(stderr, "krd-report: %s\n", qPrintable(text));
}

// The password typed on the terminal without echo; false when stdin is no terminal.
bool askPassword(QString *password)
{
    if (!isatty(STDIN_FILENO))
        return false;
    std::fputs("Senha: ", stderr);
    std::fflush(stderr);
    termios saved {};
    tcgetattr(STDIN_FILENO, &saved);
    termios silent = saved;
    silent.c_lflag &= ~tcflag_t(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, stdin) != nullptr;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
    *password = QString::fromUtf8(line).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    std::fill(std::begin(line), std::end(line), '\0');
    return read;
}

// The form's first activation connects to the server and sets the dates and
// code masks. It comes with the window's activation; a form that was never
// activated (no window system to do it) is activated here.
void activate(TfrmPesqConsProd &form)
{
    const QDeadlineTimer deadline(5000);
    while (form.edtDataInic->text().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    form.FormActivate(&form);
}

void chooseReport(TfrmPesqConsProd &form, const QString &name)
{
    const int index = form.cbbReportNames->findText(name);
    if (index < 0) {
        QStringList names;
        for (int i = 0; i < form.cbbReportNames->count(); ++i)
            names.append(form.cbbReportNames->itemText(i));
        MensErro(QStringLiteral("Relatório \"%1\" não encontrado. Relatórios: %2.")
                     .arg(name, names.join(QStringLiteral(", "))),
            true);
    }
    form.cbbReportNames->setCurrentIndex(index);
}

void setFilters(TfrmPesqConsProd &form, const BatchOptions &options)
{
    form.medCdGrupo->SetText(options.groupCode);
    form.depDataInic->SetText(options.dateFrom);
    form.depDataFina->SetText(options.dateTo);
    // An empty list stands for all, as "Todos" on the screen.
    (options.branches.isEmpty() ? form.rbtTodosFili : form.rbtListaFili)->setChecked(true);
    (options.services.isEmpty() ? form.rbtTodosServ : form.rbtListaServ)->setChecked(true);
    (options.products.isEmpty() ? form.rbtTodosProd : form.rbtListaProd)->setChecked(true);
    form.medPratoIni->SetText(options.dishFrom);
    form.medPratoFin->SetText(options.dishTo);
    form.chkCardapio->setChecked(options.kinds.contains(u'C'));
    form.chkPercapita->setChecked(options.kinds.contains(u'P'));
    form.chkFixo->setChecked(options.kinds.contains(u'F'));
    form.rdgOrdena->SetItemIndex(options.orderByName ? 1 : 0);
}

// Closing removes what the form still has on the server; it ends the form's life.
void close(QPointer<TfrmPesqConsProd> &form)
{
    if (!form)
        return;
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete form.data();
}

} // namespace

BatchRun::BatchRun(BatchOptions options)
    : m_options(std::move(options))
{ }

int BatchRun::run()
{
    QString password;
    HostOptions hostOptions;
    hostOptions.passwordFile = m_options.passwordFile;
    try {
        if (!HostApplication::presetPassword(hostOptions, &password) && !askPassword(&password)) {
            printError(QStringLiteral(
                "Senha não informada: use --password-file ARQUIVO ou a variável KRD_PASSWORD."));
            return Usage;
        }
    } catch (const std::exception &e) {
        printError(QString::fromUtf8(e.what()));
        return Refused;
    }
    const int status = runLoggedIn(password);
    password.fill(QChar(0));
    return status;
}

int BatchRun::runLoggedIn(const QString &password)
{
    StderrSink sink;
    MessageSink *previousSink = MessageSink::install(&sink);
    int status = Refused;
    try {
        TdtmDBGeral dataModule;
        dataModule.open(m_options.databaseUrl);
        const OperatorLogin::Result login
            = OperatorLogin(dataModule.database())
                  .verify(m_options.operatorCode, password, m_options.branchCode);
        if (!login.ok)
            MensErro(login.error, true);

        HostOptions where;
        where.serverHost = m_options.serverHost;
        where.serverPort = m_options.serverPort;
        where.serverTls = m_options.serverTls;
        where.serverCaFile = m_options.serverCaFile;
        const HostSession::Identity identity = HostApplication::sessionIdentity(login, where);
        HostSession session(dataModule.database(), identity, password);
        session.dataProc(identity.branchCode);
        session.install();

        QPointer<TfrmPesqConsProd> form = TfrmDadosGerRel::create<TfrmPesqConsProd>();
        const auto closeForm = qScopeGuard([&form] { close(form); });
        activate(*form);
        chooseReport(*form, m_options.reportName);
        setFilters(*form, m_options);
        form->Vd_GrupFili();
        form->pickBatchLists(m_options.branches, m_options.services, m_options.products);
        form->SetSaveTextPages(m_options.textPages);
        form->SaveReportTo(m_options.outFile);
        status = Saved;
    } catch (const EAbort &) {
        status = Refused; // the message is on stderr already
    } catch (const std::exception &e) {
        printError(QString::fromUtf8(e.what()));
        status = Refused;
    }
    MessageSink::install(previousSink);
    return status;
}
