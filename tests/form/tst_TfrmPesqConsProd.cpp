#include "platform/reports/ReportStore.h"
#include "services/vrx/TNetConnection.h"
#include "tests/common/PesqConsProdTestAccess.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestServer.h"
#include "tests/common/TestSession.h"
#include "tests/form/FreshForm.h"

#include <QComboBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class tst_TfrmPesqConsProd : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void formProperties();
    void staysAtItsStoredPlaceWithAFixedBorder();
    void offersTheStoredReportsOfItsReportCode();
    void privateFieldsAreFalseAndEmptyWhenMade();
    void freshFormAwaitsItsFirstActivation();
    void connectsToTheSessionsServerWhenOpened();

private:
    std::unique_ptr<TestSession> session;
};

void tst_TfrmPesqConsProd::init()
{
    session = TestSession::demoSupervisor(TestDatabase::sharedDemoUrl(), QStringLiteral("form"));
}

void tst_TfrmPesqConsProd::cleanup()
{
    // Runs after the test function has returned, so its local FreshForm is destroyed while the
    // session still exists.
    session.reset();
}

void tst_TfrmPesqConsProd::formProperties()
{
    FreshForm fresh;
    TfrmPesqConsProd *form = fresh.form;
    QCOMPARE(form->objectName(), QStringLiteral("frmPesqConsProd"));
    QCOMPARE(form->windowTitle(), QStringLiteral("Pesquisa de Consumo de Produtos"));
    QCOMPARE(form->size(), QSize(499, 323));
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QCOMPARE(form->HelpFile(), QStringLiteral("Krdhelp.hlp"));
    QCOMPARE(form->HelpContext(), 12300800);
    QCOMPARE(form->lblCodTela->text(), QStringLiteral("KRD06300"));
    QCOMPARE(form->lblCodRel->text(), QStringLiteral("KRD063"));
    QCOMPARE(form->ReportCode(), QStringLiteral("KRD063"));
    QVERIFY(form->MdiChild());
    QCOMPARE(form->MdiChild()->windowTitle(), QStringLiteral("Pesquisa de Consumo de Produtos"));
}

// An MDI child at Left 410, Top 246 of the MDI area, which cannot be resized.
void tst_TfrmPesqConsProd::staysAtItsStoredPlaceWithAFixedBorder()
{
    FreshForm fresh;
    QMdiSubWindow *child = fresh.form->MdiChild();
    QTRY_VERIFY(child->isVisible());
    QCOMPARE(child->pos(), QPoint(410, 246));
    QCOMPARE(child->minimumSize(), child->maximumSize());
    QCOMPARE(fresh.form->geometry().size(), QSize(499, 323));
    QVERIFY(child->rect().contains(fresh.form->geometry()));
}

void tst_TfrmPesqConsProd::offersTheStoredReportsOfItsReportCode()
{
    FreshForm fresh;
    const QStringList stored = ReportStore(session->database()).names(QStringLiteral("KRD063"));
    // Without this check, two empty lists would compare equal and the test would prove nothing.
    QVERIFY(!stored.isEmpty());
    QStringList offered;
    for (int i = 0; i < fresh.form->cbbReportNames->count(); ++i)
        offered << fresh.form->cbbReportNames->itemText(i);
    QCOMPARE(offered, stored);
}

void tst_TfrmPesqConsProd::privateFieldsAreFalseAndEmptyWhenMade()
{
    // Constructed directly instead of through FreshForm, so boPrimAtiv is still false here; the
    // next test sees it true.
    TfrmPesqConsProd form;
    QCOMPARE(PesqConsProdTestAccess::boPrimAtiv(form), false);
    QCOMPARE(PesqConsProdTestAccess::texts(form), QStringList(5));
}

// Made through the factory: FormCreate has run, the first activation has not.
void tst_TfrmPesqConsProd::freshFormAwaitsItsFirstActivation()
{
    FreshForm fresh;
    QCOMPARE(PesqConsProdTestAccess::boPrimAtiv(*fresh.form), true);
    QCOMPARE(PesqConsProdTestAccess::texts(*fresh.form), QStringList(5));
    QVERIFY(!fresh.form->netPesqConsProd->Connected());
    QVERIFY(session->refreshed.isEmpty());
}

// Host and port come from the session at the moment of connecting.
void tst_TfrmPesqConsProd::connectsToTheSessionsServerWhenOpened()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The server works on a copy, which keeps the shared demo database unchanged. `dir` is
    // declared first and so destroyed last, after the server using its file.
    TestServer server(TestDatabase::copySharedDemo(dir.filePath(QStringLiteral("server.db"))));
    QVERIFY2(server.start(), qPrintable(server.failure()));
    FreshForm fresh;
    // Set after the form exists, so values copied while the form was being made would fail the
    // comparisons below.
    session->serverHost = server.host();
    session->serverPort = server.port();

    fresh.form->netPesqConsProd->Open();

    QVERIFY(fresh.form->netPesqConsProd->Connected());
    QCOMPARE(fresh.form->netPesqConsProd->Host(), server.host());
    QCOMPARE(fresh.form->netPesqConsProd->Port(), int(server.port()));
}

QTEST_MAIN(tst_TfrmPesqConsProd)
#include "tst_TfrmPesqConsProd.moc"
