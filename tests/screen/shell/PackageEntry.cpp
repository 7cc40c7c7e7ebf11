// The exports of the test screen's package PKG_KRD99001 that the host calls:
// IniProc opens the form in the main window's MDI area, or brings the open
// one back; Finalize closes it.

#include "services/vrx/SessionServices.h"
#include "shell/PackageInfoTable.h"
#include "tests/screen/form/TfrmTelaTeste.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <stdexcept>

namespace {

QPointer<TfrmTelaTeste> form;

void unitFinalization()
{
    if (form)
        delete form->parentWidget();
}

const PackageUnit units[] = { { "Cli_krd99001", nullptr, &unitFinalization } };
const PackageInfoTable infoTable = { 1, units };

QMdiArea *mdiArea()
{
    auto *mainWindow = qobject_cast<QMainWindow *>(SessionServices::current().mainForm());
    auto *area = mainWindow ? qobject_cast<QMdiArea *>(mainWindow->centralWidget()) : nullptr;
    if (!area)
        throw std::runtime_error("a janela principal não tem área MDI");
    return area;
}

} // namespace

extern "C" Q_DECL_EXPORT const PackageInfoTable *GetPackageInfoTable()
{
    return &infoTable;
}

extern "C" Q_DECL_EXPORT void Initialize() { }

extern "C" Q_DECL_EXPORT void Finalize()
{
    unitFinalization();
}

extern "C" Q_DECL_EXPORT void IniProc()
{
    if (!form) {
        form = new TfrmTelaTeste;
        QMdiSubWindow *window = mdiArea()->addSubWindow(form);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(320, 160);
    }
    form->parentWidget()->show();
    form->parentWidget()->raise();
    form->setFocus();
}
