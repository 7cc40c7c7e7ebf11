#pragma once

#include <QtGlobal>

class TfrmPesqConsProd;

// The screen's unit: its single form and the flag that one exists.
//
// frmPesqConsProd is set when the form is created and is not cleared when it
// closes, so it is meaningful only while boIdCriado is true. boIdCriado is
// true from right after the form's creation until its FormClose (or its
// destruction, should the host delete it without closing it), and false when
// the package is initialized.
extern "C" Q_DECL_EXPORT TfrmPesqConsProd *frmPesqConsProd;
extern "C" Q_DECL_EXPORT bool boIdCriado;

// Creates the form when there is none (as an MDI child of the host's main
// window), otherwise takes the existing one; then shows it in front of the
// other MDI children and restores its normal window state. The hourglass
// cursor is shown meanwhile. Exceptions from creating or showing the form
// pass to the caller.
void CriaPesqConsProd();

// The unit's initialization (boIdCriado false) and finalization (nothing),
// run by the package's Initialize and Finalize.
void Cli_krd06300Initialization();
void Cli_krd06300Finalization();
