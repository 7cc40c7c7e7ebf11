// The unit's single form, opened through the host's module loader from the
// built package, against a real server and the demo database.

#include "services/dadosgerrel/TfrmDadosGerRel.h"
#include "services/vrx/TDateEditPlus.h"
#include "services/vrx/TNetConnection.h"
#include "tests/common/RecordingSink.h"
#include "tests/shell/PackageTestCase.h"
#include "tests/shell/ScreenFixture.h"
#include "tests/shell/ScreenPackage.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>
#include <memory>

// The tests compare three views of the same form: the widget in the MDI area, the globals exported
// by the package, and the counters of the session. A reopened form must agree in all of them.
class tst_Cli_krd06300 : public PackageTestCase
{
    Q_OBJECT

private slots:
    void secondOpenBringsTheSameFormForward();
    void openAfterCloseCreatesAFormThatConnectsAgain();
    void formDeletedWithoutClosingIsNotReused();
    void failedCreationReachesTheHostAndLeavesNoForm();

private:
    // Looks the component up by object name and gives null when the form has no such child.
    static TNetConnection *connection(TfrmDadosGerRel *form)
    {
        return form->findChild<TNetConnection *>(QStringLiteral("netPesqConsProd"));
    }
    static TDateEditPlus *dateEditor(TfrmDadosGerRel *form, const char *name)
    {
        return form->findChild<TDateEditPlus *>(QString::fromLatin1(name));
    }
};

void tst_Cli_krd06300::secondOpenBringsTheSameFormForward()
{
    TfrmDadosGerRel *form = openForm();
    QVERIFY(form);
    QVERIFY(package->boIdCriado());
    QCOMPARE(package->frmPesqConsProd(), static_cast<void *>(form));
    QVERIFY(connection(form)->Connected());
    // Taken after the first connection, so that an equal count later shows the second open did not
    // read the address again.
    const int addressReads = fixture.session().serverAddressReads;

    const QDate chosen(2026, 3, 20);
    dateEditor(form, "depDataInic")->SetDate(chosen);
    form->SetWindowState(wsMinimized);
    // Another window has to be active, or the form would already be in front and the check on the
    // active window would prove nothing.
    QMdiSubWindow *other = area()->addSubWindow(new QWidget);
    other->show();
    area()->setActiveSubWindow(other);

    QVERIFY(openForm() == form);
    QCOMPARE(ScreenPackage::formCount(area()), 1);
    QCOMPARE(area()->activeSubWindow(), form->MdiChild());
    QCOMPARE(form->WindowState(), wsNormal);
    // The edited date survives only if the form was neither rebuilt nor reset by the second open.
    QCOMPARE(dateEditor(form, "depDataInic")->Date(), chosen);
    QVERIFY(connection(form)->Connected());
    QCOMPARE(fixture.session().serverAddressReads, addressReads);
    // The session is new for this test, so 1 means that the two opens together refreshed the cache
    // once.
    QCOMPARE(fixture.session().refreshed.size(), 1);
    QCOMPARE(sink->texts, QStringList());
}

void tst_Cli_krd06300::openAfterCloseCreatesAFormThatConnectsAgain()
{
    QPointer<TfrmDadosGerRel> first = openForm();
    QVERIFY(first);
    QVERIFY(ScreenPackage::close(first));
    QVERIFY(!package->boIdCriado());
    QCOMPARE(ScreenPackage::formCount(area()), 0);

    // Changing the branch between the opens makes the second form start from the session as it is
    // now, with both dates expected at 2026-03-04.
    fixture.session().branch = QStringLiteral("0003");
    TfrmDadosGerRel *second = openForm();
    QVERIFY(second);
    QVERIFY(package->boIdCriado());
    QCOMPARE(package->frmPesqConsProd(), static_cast<void *>(second));
    QVERIFY(connection(second)->Connected());
    // One address read for each of the two forms, counted from zero in this session.
    QCOMPARE(fixture.session().serverAddressReads, 2);
    QCOMPARE(dateEditor(second, "depDataInic")->Date(), QDate(2026, 3, 4));
    QCOMPARE(dateEditor(second, "depDataFina")->Date(), QDate(2026, 3, 4));
    QCOMPARE(sink->texts, QStringList());
}

// A host that deletes its MDI children at exit without closing them must not
// leave the unit holding a form that no longer exists.
void tst_Cli_krd06300::formDeletedWithoutClosingIsNotReused()
{
    TfrmDadosGerRel *first = openForm();
    QVERIFY(first);
    // Deleting the window sends no close event, so the flag has to be cleared by the form's
    // destruction itself.
    delete first->MdiChild();
    QVERIFY(!package->boIdCriado());

    TfrmDadosGerRel *second = openForm();
    QVERIFY(second);
    QCOMPARE(ScreenPackage::formCount(area()), 1);
    QVERIFY(package->boIdCriado());
}

void tst_Cli_krd06300::failedCreationReachesTheHostAndLeavesNoForm()
{
    // A count of 1 makes the first open throw and lets the retry at the end succeed in the same
    // session.
    fixture.session().failModuFili = 1;
    QVERIFY(!package->open());
    // Compared by its ending, which leaves room for text put in front of the original message.
    QVERIFY2(package->failure().endsWith(TestSession::moduFiliFailure()),
        qPrintable(package->failure()));
    QVERIFY(!package->boIdCriado());
    QCOMPARE(ScreenPackage::formCount(area()), 0);
    // A creation that fails halfway must not leave an override cursor set.
    QVERIFY(!QGuiApplication::overrideCursor());

    QVERIFY(openForm());
    QVERIFY(package->boIdCriado());
}

QTEST_MAIN(tst_Cli_krd06300)
#include "tst_Cli_krd06300.moc"
