#pragma once

#include "form/TfrmPesqConsProd.h"

#include <QMdiArea>
#include <QSignalBlocker>
#include <QTest>

// The form as the base factory makes it (constructor, then FormCreate), as
// an MDI child of a shown MDI area of its own. The area's activation signal
// is held for the fixture's lifetime, so the form is never activated: the
// first-activation work (server connection, dates, code masks) does not run
// and the form shows its state as created. A session must be installed.
class FreshForm
{
public:
    FreshForm()
        : m_hold(&area)
    {
        area.resize(1000, 700);
        area.show();
        form = TfrmDadosGerRel::create<TfrmPesqConsProd>(&area);
        ok = QTest::qWaitForWindowExposed(&area);
    }

    QMdiArea area; // owns the form's MDI child window
    TfrmPesqConsProd *form = nullptr;
    bool ok = false; // the area was shown on the screen

private:
    QSignalBlocker m_hold;
};
