#pragma once

#include "form/TfrmPesqConsProd.h"

// The form's private fields, for tests that set up and read its state.
struct PesqConsProdTestAccess
{
    static QString &stListaFili(TfrmPesqConsProd &form) { return form.stListaFili; }
    static QString &stListaServ(TfrmPesqConsProd &form) { return form.stListaServ; }
    static QString &stListaProd(TfrmPesqConsProd &form) { return form.stListaProd; }
    static QString &stNrListaProd(TfrmPesqConsProd &form) { return form.stNrListaProd; }
    static QString &stNrConsPlan(TfrmPesqConsProd &form) { return form.stNrConsPlan; }
    static bool boPrimAtiv(const TfrmPesqConsProd &form) { return form.boPrimAtiv; }
    // stListaFili, stListaServ, stListaProd, stNrListaProd, stNrConsPlan
    static QStringList texts(const TfrmPesqConsProd &form)
    {
        return { form.stListaFili, form.stListaServ, form.stListaProd, form.stNrListaProd,
            form.stNrConsPlan };
    }
};
