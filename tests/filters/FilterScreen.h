#pragma once

#include "services/vrx/TNetConnection.h"
#include "tests/common/PesqConsProdTestAccess.h"
#include "tests/shell/EchoCalls.h"
#include "tests/shell/ScreenFixture.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <memory>

// The filter form on the real parts: a private copy of the small demo
// database, a krd-server serving it, a session at branch 0001 for the
// supervisor, and the form made by the base factory and activated (so it
// is connected and holds the processing dates and code masks).
class FilterScreen
{
public:
    // Copies the database, starts the server and logs the test's own line
    // to "Test.Echo" in; false with failure() set when that fails.
    bool start(const QStringList &serverArguments = {})
    {
        if (!fixture.start(serverArguments))
            return false;
        echo = std::make_unique<EchoCalls>(fixture.server().host(), fixture.server().port(),
            QStringLiteral("SUPERV"), QStringLiteral("supervisor"));
        return true;
    }
    QString failure() const { return fixture.failure(); }

    // A fresh session and form; nullptr when the first activation did not end.
    TfrmPesqConsProd *open()
    {
        fixture.newSession();
        echo->take(); // what earlier tests left on the server
        form = TfrmDadosGerRel::create<TfrmPesqConsProd>();
        const bool activated = QTest::qWaitFor(
            [this] { return form && !PesqConsProdTestAccess::boPrimAtiv(*form); }, 60000);
        return activated ? form.data() : nullptr;
    }

    void close()
    {
        if (form)
            delete form->MdiChild();
        fixture.endSession();
    }

    // Points the form's connection at "Test.Echo", which records the calls
    // and gives the answers the test queues.
    bool useEcho()
    {
        form->netPesqConsProd->SetServerName(QStringLiteral("Test.Echo"));
        form->netPesqConsProd->Open();
        return form->netPesqConsProd->Connected();
    }

    TestSession &session() { return fixture.session(); }

    ScreenFixture fixture;
    std::unique_ptr<EchoCalls> echo;
    QPointer<TfrmPesqConsProd> form;
};
