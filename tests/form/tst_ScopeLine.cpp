#include "request/RequestScope.h"
#include "services/vrx/SessionFunctions.h"
#include "services/vrx/TDateEditPlus.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestSession.h"
#include "tests/form/FreshForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <memory>

// The line under the filters counts what the request covers as krd-report's
// --scope does, again after each change made with the keyboard or the mouse.
class tst_ScopeLine : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void followsEachChangeAsTheScopeOfTheRequest_data();
    void followsEachChangeAsTheScopeOfTheRequest();

private:
    QString expectedLine() const;

    std::unique_ptr<TestSession> session;
    std::unique_ptr<FreshForm> fresh;
    TfrmPesqConsProd *form = nullptr;
};

void tst_ScopeLine::init()
{
    session = TestSession::demoSupervisor(TestDatabase::sharedDemoUrl(), QStringLiteral("scope"));
    session->readsDatabase = true; // the product picture, as the host reads it
    fresh = std::make_unique<FreshForm>();
    QVERIFY(fresh->ok);
    QVERIFY(QTest::qWaitForWindowActive(&fresh->area));
    form = fresh->form;
}

void tst_ScopeLine::cleanup()
{
    fresh.reset();
    session.reset();
    form = nullptr;
}

// The scope counted afresh from the database, for the operator's branches.
QString tst_ScopeLine::expectedLine() const
{
    QSqlQuery query(form->Database());
    query.prepare(QStringLiteral("SELECT CDFILIAL FROM FILIOPER WHERE CDOPERADOR = ?"));
    query.addBindValue(Operador());
    QStringList branches;
    if (query.exec()) {
        while (query.next())
            branches << query.value(0).toString();
    }
    return TfrmPesqConsProd::scopeText(RequestScope::of(
        form->Database(), form->requestOfForm(), form->requestContext(), branches));
}

void tst_ScopeLine::followsEachChangeAsTheScopeOfTheRequest_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a kind unchecked by mouse") << "chkFixo";
    QTest::newRow("all products by mouse") << "rbtTodosProd";
    QTest::newRow("the end date typed") << "depDataFina";
}

void tst_ScopeLine::followsEachChangeAsTheScopeOfTheRequest()
{
    QFETCH(QString, change);
    QSignalSpy updated(form, &TfrmPesqConsProd::scopeLineUpdated);
    form->depDataInic->SetDate(QDate(2026, 3, 2));
    form->depDataFina->SetDate(QDate(2026, 3, 8));
    QTest::mouseClick(form->rbtTodosProd, Qt::LeftButton);
    QVERIFY(form->rbtTodosProd->isChecked());
    QVERIFY(updated.wait());
    QCOMPARE(form->lblEscopo->text(), expectedLine());
    QVERIFY(form->lblEscopo->text().contains(QStringLiteral("7 dias")));
    const QString before = form->lblEscopo->text();

    updated.clear();
    if (change == QLatin1String("depDataFina")) {
        QWidget *typed = form->depDataFina->focusProxy();
        QTest::mouseClick(typed, Qt::LeftButton, {}, QPoint(3, 8));
        QTest::keyClick(typed, Qt::Key_Home);
        QTest::keyClicks(typed, QStringLiteral("31032026"));
    } else if (change == QLatin1String("rbtTodosProd")) {
        QTest::mouseClick(form->rbtListaProd, Qt::LeftButton);
    } else {
        QTest::mouseClick(form->findChild<QCheckBox *>(change), Qt::LeftButton);
    }
    QVERIFY(updated.wait());
    QCOMPARE(form->lblEscopo->text(), expectedLine());
    QVERIFY2(form->lblEscopo->text() != before, qPrintable(before));
    QCOMPARE(form->lblEscopo->styleSheet(), QString()); // the demo's plans are small
}

QTEST_MAIN(tst_ScopeLine)
#include "tst_ScopeLine.moc"
