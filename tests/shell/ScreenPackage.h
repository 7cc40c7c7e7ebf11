#pragma once

#include <QLibrary>
#include <QPointer>
#include <QString>
#include <memory>

class ModuleLoader;
class QMdiArea;
class TfrmDadosGerRel;

// The built package PKG_KRD06300 loaded through the host's own module loader
// (Initialize once, IniProc at every open), with its exported globals read
// from the same loaded library.
class ScreenPackage
{
public:
    ScreenPackage();
    ~ScreenPackage(); // finalizes and unloads the package

    // IniProc through the loader; false with failure() set when it raised.
    bool open();
    QString failure() const { return m_failure; }

    bool boIdCriado() const;
    void *frmPesqConsProd() const;

    // The screen's form among the children of `area`, nullptr when none.
    static TfrmDadosGerRel *form(QMdiArea *area);
    static int formCount(QMdiArea *area);

    // Asks the form's MDI child window to close, as its close button does,
    // and lets a deferred deletion run. True when the form is gone.
    static bool close(TfrmDadosGerRel *form);

private:
    std::unique_ptr<ModuleLoader> m_loader;
    mutable QLibrary m_library; // resolve() is not const
    QString m_failure;
};
