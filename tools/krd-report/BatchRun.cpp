#include "tools/krd-report/BatchRun.h"

#include "contract/SelectionString.h"
#include "form/TfrmPesqConsProd.h"
#include "host/HostApplication.h"
#include "host/HostSession.h"
#include "host/OperatorLogin.h"
#include "host/TdtmDBGeral.h"
#include "platform/widgets/TMaskEdit.h"
#include "request/RequestRules.h"
#include "request/RequestScope.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/SessionFunctions.h"
#include "tools/krd-report/StderrSink.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QWidget>
#include <algorithm>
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
    // With piped or redirected input nothing is read, so a scheduled run fails at once instead of
    // waiting for an answer.
    if (!isatty(STDIN_FILENO))
        return false;
    std::fputs("Senha: ", stderr);
    std::fflush(stderr);
    termios saved {};
    tcgetattr(STDIN_FILENO, &saved);
    termios silent = saved;
    silent.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH also discards what was typed before the prompt, so stray keys don't become part of
    // the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    char line[512] = {};
    // Takes at most 511 bytes, newline included. End of input gives false, which the caller treats
    // as no password; an empty line still counts as read.
    const bool read = std::fgets(line, sizeof line, stdin) != nullptr;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
    *password = QString::fromUtf8(line).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    std::fill(std::begin(line), std::end(line), '\0');
    return read;
}

// The form's first activation connects to the server and sets the dates and
// code masks: run here at once, as nobody activates a window nobody sees
// (the window's own activation, when it comes, only repaints).
void activate(TfrmPesqConsProd &form)
{
    form.FormActivate(&form);
}

void chooseReport(TfrmPesqConsProd &form, const QString &name)
{
    // The match is exact and case-sensitive. When it fails, the message lists the names the form
    // offers, and the call must leave by an exception: index -1 would otherwise clear the
    // selection below.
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

// The keys of each list, picked as the pickers would, in the form's order
// (a change of the branches empties the services).
void pickLists(TfrmPesqConsProd &form, const BatchOptions &options, StderrSink &sink)
{
    {
        const auto named = sink.naming(QStringLiteral("--branches"));
        form.pickBatchLists(options.branches, {}, {});
    }
    {
        const auto named = sink.naming(QStringLiteral("--services"));
        form.pickBatchLists({}, options.services, {});
    }
    const auto named = sink.naming(QStringLiteral("--products"));
    form.pickBatchLists({}, {}, options.products);
}

// The operator's saved set, as the screen applies it, then the options given
// in place of its fields. A scheduled run leaves the order of the operator's
// list as the screen's use made it.
void applySavedFilters(TfrmPesqConsProd &form, const BatchOptions &options, StderrSink &sink)
{
    {
        const auto named = sink.naming(QStringLiteral("--filters"));
        form.applySavedFilters(options.filters, false);
    }
    const ConsumptionRequest request = options.over(form.requestOfForm(), DataProc(FiliProc()));
    if (options.given.contains(QLatin1String("report")) || !options.scope) {
        const auto named = sink.naming(QStringLiteral("--report"));
        chooseReport(form, request.reportName);
    }
    form.applyRequest(request);
}

// The screen's checks in its order, the first fault named by its option.
void checkRequest(TfrmPesqConsProd &form, const BatchOptions &options, StderrSink &sink)
{
    RequestRules::Lookups lookups;
    lookups.group = [&form, &sink](ConsumptionRequest &request) {
        const auto named = sink.naming(QStringLiteral("--group"));
        form.Vd_GrupFili();
        request = form.requestOfForm();
    };
    lookups.dish = [&form, &sink](RequestRules::Field dish) {
        const bool first = dish == RequestRules::Field::DishFrom;
        const auto named
            = sink.naming(first ? QStringLiteral("--dish-from") : QStringLiteral("--dish-to"));
        form.Vd_Prato(first ? form.medPratoIni : form.medPratoFin);
    };
    const std::optional<RequestRules::Fault> fault
        = RequestRules::firstFault(form.requestOfForm(), lookups);
    if (!fault)
        return;
    const auto named = sink.naming(options.optionOf(*fault));
    MensErro(fault->text, true);
}

// The branches of the request: the list, the group's, or all of the operator's.
QStringList branchKeys(TfrmPesqConsProd &form, const QSqlDatabase &db)
{
    const SelectionString selection = SelectionString::parse(form.MontaListaFili());
    if (!selection.isAll())
        return selection.keys();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT CDFILIAL FROM FILIOPER WHERE CDOPERADOR = ?"));
    query.addBindValue(Operador());
    QStringList keys;
    if (query.exec()) {
        while (query.next())
            keys << query.value(0).toString();
    }
    return keys;
}

// Whether `key` is a service key of `branch` (the branch's code, then the
// service's).
bool isKeyOf(const QString &key, const QString &branch)
{
    return key.size() > branch.size() && key.startsWith(branch);
}

// The services given that are for `branch`: its own keys, and the service
// codes given alone (a key of none of the branches).
QStringList servicesOf(
    const QStringList &services, const QString &branch, const QStringList &branches)
{
    QStringList own;
    for (const QString &key : services) {
        const bool ofAnother = std::any_of(branches.cbegin(), branches.cend(),
            [&key](const QString &other) { return isKeyOf(key, other); });
        if (isKeyOf(key, branch) || !ofAnother)
            own << key;
    }
    return own;
}

// One file per branch of the selection, each from its own plan: the branch
// alone in the branch list (its filters block names it), the services
// given for it. A branch that offers none of the services given has no file.
void savePerBranch(TfrmPesqConsProd &form, const BatchOptions &options, StderrSink &sink,
    const QStringList &branches)
{
    for (const QString &branch : branches) {
        const QStringList services = servicesOf(options.services, branch, branches);
        if (!options.services.isEmpty() && services.isEmpty())
            continue;
        form.rbtListaFili->setChecked(true);
        BatchOptions one = options;
        one.branches = { branch };
        one.services = services;
        pickLists(form, one, sink);
        checkRequest(form, one, sink);
        QString file = options.outFile;
        form.SaveReportTo(file.replace(QLatin1String(BatchOptions::branchField), branch));
    }
}

// Closing removes what the form still has on the server; it ends the form's life.
void close(QPointer<TfrmPesqConsProd> &form)
{
    if (!form)
        return;
    form->close();
    // Deferred deletes normally wait for the event loop, which isn't running here. If closing
    // destroyed the form, the QPointer is null by now and the delete does nothing.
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
        if (m_options.filters.isEmpty()) {
            if (!m_options.reportName.isEmpty() || !m_options.scope) {
                const auto named = sink.naming(QStringLiteral("--report"));
                chooseReport(*form, m_options.reportName);
            }
            form->applyRequest(m_options.request(DataProc(FiliProc())));
        } else {
            applySavedFilters(*form, m_options, sink);
        }
        {
            const auto named = sink.naming(QStringLiteral("--group"));
            form->Vd_GrupFili();
        }
        pickLists(*form, m_options, sink);
        checkRequest(*form, m_options, sink);
        form->SetSaveTextPages(m_options.textPages);
        if (m_options.scope) {
            const RequestScope scope
                = RequestScope::of(dataModule.database(), form->requestOfForm(),
                    form->requestContext(), branchKeys(*form, dataModule.database()));
            std::fprintf(stdout, "%s\n", qPrintable(scope.toJson()));
        } else if (m_options.perBranch) {
            savePerBranch(*form, m_options, sink, branchKeys(*form, dataModule.database()));
        } else {
            form->SaveReportTo(m_options.outFile);
        }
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
