#pragma once

#include "form/TfrmPesqConsProd.h"

// Reads the form's private fields for the tests.
struct PesqConsProdTestAccess
{
    static bool boPrimAtiv(const TfrmPesqConsProd &form) { return form.boPrimAtiv; }
    static QStringList texts(const TfrmPesqConsProd &form)
    {
        return { form.stListaFili, form.stListaServ, form.stListaProd, form.stNrListaProd,
            form.stNrConsPlan };
    }
};
