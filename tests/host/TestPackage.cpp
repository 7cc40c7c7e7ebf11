// A small screen package for the host's tests. It has the exports of a real
// one and writes what happens to it, one line each, into the file named by
// KRD_TEST_PACKAGE_LOG: "<package> Initialize", "... IniProc", "... form
// destroyed", "... Finalize". KRD_TEST_PACKAGE_MODE changes what IniProc does:
// "throw" raises an exception, "abort" shows a message and abandons with
// MensErro, "refuse-close" opens a form that refuses to close.

#include "services/vrx/MensErro.h"
#include "services/vrx/SessionServices.h"

#include <QCloseEvent>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>
#include <stdexcept>

namespace {

// Opens and closes the log on every call, so each line is in the file before the next step runs,
// and the path follows whatever the current test has put in the variable. An unset or empty
// variable turns the logging off.
void record(const char *event)
{
    const QString path = qEnvironmentVariable("KRD_TEST_PACKAGE_LOG");
    if (path.isEmpty())
        return;
    QFile log(path);
    if (log.open(QIODevice::Append | QIODevice::Text))
        log.write(QByteArray(TEST_PACKAGE_NAME " ") + event + '\n');
}

class TfrmTeste : public QWidget
{
public:
    explicit TfrmTeste(bool refuseClose)
        : m_refuseClose(refuseClose)
    {
        setObjectName(QStringLiteral("frmTeste"));
        setWindowTitle(QStringLiteral("Tela de teste"));
        resize(300, 200);
    }
    ~TfrmTeste() override;

protected:
    // A QMdiSubWindow first asks the widget inside it to close, so ignoring the event here keeps
    // the whole subwindow open.
    void closeEvent(QCloseEvent *event) override
    {
        if (m_refuseClose)
            event->ignore();
        else
            event->accept();
    }

private:
    bool m_refuseClose;
};

} // namespace

struct PackageUnit
{
    const char *name;
    void (*initialization)();
    void (*finalization)();
};

// unitCount must equal the length of units, because Initialize and Finalize index the array by it.
struct PackageInfoTable
{
    int unitCount;
    const PackageUnit *units;
};

extern "C" {
Q_DECL_EXPORT int InitializeCount = 0;
Q_DECL_EXPORT int IniProcCount = 0;
Q_DECL_EXPORT int FinalizeCount = 0;
Q_DECL_EXPORT QWidget *frmTeste = nullptr;
Q_DECL_EXPORT bool boIdCriado = false;
}

// Defined below the exported variables because it resets them. After that, a later IniProc builds
// a new form instead of using the deleted one.
TfrmTeste::~TfrmTeste()
{
    frmTeste = nullptr;
    boIdCriado = false;
    record("form destroyed");
}

namespace {

void unitInitialization()
{
    boIdCriado = false;
}

void unitFinalization() { }

const PackageUnit units[] = { { "Cli_teste", &unitInitialization, &unitFinalization } };
const PackageInfoTable infoTable = { 1, units };

#ifndef TEST_PACKAGE_WITHOUT_INIPROC
// The area is checked before the form is created, so the exception leaves no form behind.
// addSubWindow makes the form a child of the new subwindow, which from then on deletes it;
// frmTeste is only a borrowed pointer.
void createForm(bool refuseClose)
{
    auto *mainWindow = qobject_cast<QMainWindow *>(SessionServices::current().mainForm());
    auto *area = mainWindow ? qobject_cast<QMdiArea *>(mainWindow->centralWidget()) : nullptr;
    if (!area)
        throw std::runtime_error("a janela principal não tem área MDI");
    auto *form = new TfrmTeste(refuseClose);
    QMdiSubWindow *window = area->addSubWindow(form);
    window->resize(320, 240);
    frmTeste = form;
    boIdCriado = true;
    window->show();
}
#endif

} // namespace

extern "C" Q_DECL_EXPORT const PackageInfoTable *GetPackageInfoTable()
{
    return &infoTable;
}

extern "C" Q_DECL_EXPORT void Initialize()
{
    ++InitializeCount;
    for (int i = 0; i < infoTable.unitCount; ++i)
        infoTable.units[i].initialization();
    record("Initialize");
}

extern "C" Q_DECL_EXPORT void Finalize()
{
    ++FinalizeCount;
    // Units are finalized in the reverse of the order in which Initialize went through them.
    for (int i = infoTable.unitCount - 1; i >= 0; --i)
        infoTable.units[i].finalization();
    record("Finalize");
}

#ifndef TEST_PACKAGE_WITHOUT_INIPROC
extern "C" Q_DECL_EXPORT void IniProc()
{
    ++IniProcCount;
    // Written before the mode is looked at, so the log shows the call even when it then throws or
    // abandons.
    record("IniProc");
    const QString mode = qEnvironmentVariable("KRD_TEST_PACKAGE_MODE");
    if (mode == QLatin1String("throw"))
        throw std::runtime_error("falha simulada ao abrir a tela");
    if (mode == QLatin1String("abort"))
        MensErro(QStringLiteral("Tela indisponível."), true);
    // While the form exists, another call skips the creation and only brings the same form to the
    // front.
    if (!boIdCriado)
        createForm(mode == QLatin1String("refuse-close"));
    // The form's parent is the subwindow, and that is what must be shown and raised inside the MDI
    // area.
    frmTeste->parentWidget()->show();
    frmTeste->parentWidget()->raise();
}
#endif
