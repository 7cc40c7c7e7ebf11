#include "shell/Cli_krd06300.h"

#include "form/TfrmPesqConsProd.h"

#include <QGuiApplication>
#include <QScopeGuard>

extern "C" {
Q_DECL_EXPORT TfrmPesqConsProd *frmPesqConsProd = nullptr;
Q_DECL_EXPORT bool boIdCriado = false;
}

namespace {

// An MDI child of the session's main window: the host application owns it.
TfrmPesqConsProd *createForm()
{
    TfrmPesqConsProd *form = TfrmDadosGerRel::create<TfrmPesqConsProd>();
    // A form that the host deletes without closing it (at exit, say) must not
    // leave the next IniProc with a dangling form.
    QObject::connect(form, &QObject::destroyed, [form] {
        if (frmPesqConsProd == form)
            boIdCriado = false;
    });
    return form;
}

} // namespace

void CriaPesqConsProd()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    if (!boIdCriado) {
        frmPesqConsProd = createForm();
        boIdCriado = true;
    }
    frmPesqConsProd->Show();
    frmPesqConsProd->SetWindowState(wsNormal);
}

void Cli_krd06300Initialization()
{
    boIdCriado = false;
}

void Cli_krd06300Finalization() { }
