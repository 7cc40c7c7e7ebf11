// The report designer opened from the screen, on the real form with a real
// server: its live preview asks for one plan as it opens, "Atualizar" puts a
// new plan in place of it, a preview (F8) makes and removes one of its own
// beside it, and closing the designer removes the live preview's plan, also
// when the designer is closed or Esc pressed while that plan is being made.

#include "platform/reports/ReportDesigner.h"
#include "platform/reports/ReportDesignerPreview.h"
#include "platform/reports/TReportDesignerDialog.h"
#include "services/vrx/FormWork.h"
#include "services/vrx/TDateEditPlus.h"
#include "services/vrx/TNetConnection.h"
#include "tests/common/DesignerAnswerer.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/common/RecordingSink.h"
#include "tests/common/WorkProbe.h"
#include "tests/output/OpenedForm.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using Access = PesqConsProdTestAccess;

namespace {

// Long enough for the busy box to show the plan's stage.
constexpr int planDelayMs = 1500;
const QString byProduct = QStringLiteral("Consumo planejado por produto");
const QString cancelledText = QStringLiteral("Cálculo cancelado pelo usuário.");

QWidget *shownPreview()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("reportPreview") && window->isVisible())
            return window;
    }
    return nullptr;
}

ReportDesigner *shownDesigner()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *designer = qobject_cast<ReportDesigner *>(window);
            designer && designer->isVisible())
            return designer;
    }
    return nullptr;
}

// "Atualizar" clicked as a person does: on the live preview's tab.
void clickRenew(ReportDesigner *designer)
{
    ReportDesignerPreview *preview = designer->livePreview();
    QTabWidget *tabs = nullptr;
    for (QWidget *up = preview->parentWidget(); up && !tabs; up = up->parentWidget())
        tabs = qobject_cast<QTabWidget *>(up);
    QVERIFY(tabs);
    tabs->setCurrentWidget(preview);
    for (QPushButton *button : preview->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Atualizar")) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL("no Atualizar button");
}

} // namespace

class tst_DesignerLivePlan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void livePreviewKeepsOnePlanWhileOpen();
    void stopWhilePlanIsMade_data();
    void stopWhilePlanIsMade();

private:
    int planHeaders();
    void countPlans();

    ScreenFixture fixture;
    std::unique_ptr<RecordingSink> sink;
    QPointer<TfrmPesqConsProd> form;
    int plans = 0;
};

void tst_DesignerLivePlan::initTestCase()
{
    QVERIFY2(
        fixture.start({ QStringLiteral("--test-plan-delay-ms"), QString::number(planDelayMs) }),
        qPrintable(fixture.failure()));
}

void tst_DesignerLivePlan::init()
{
    sink = std::make_unique<RecordingSink>();
    fixture.newSession();
    form = openActivatedForm();
    QVERIFY(form->netPesqConsProd->Connected());
    QTRY_VERIFY(form->cbbReportNames->findText(byProduct) >= 0);
    form->cbbReportNames->setCurrentIndex(form->cbbReportNames->findText(byProduct));
    form->depDataInic->SetDate(QDate(2026, 3, 2));
    form->depDataFina->SetDate(QDate(2026, 3, 8));
    form->rbtTodosProd->setChecked(true);
    QTRY_VERIFY(form->isActiveWindow());
    QCOMPARE(planHeaders(), 0);
    plans = 0;
    countPlans();
}

void tst_DesignerLivePlan::cleanup()
{
    dropWorkProbes();
    closeOpenedForm(form);
    QTRY_VERIFY(!FormWork::Running());
    fixture.endSession();
    sink.reset();
}

// The plans on the server, whoever made them.
int tst_DesignerLivePlan::planHeaders()
{
    QSqlQuery query(fixture.session().database());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM CONSPLANCAB")) || !query.next())
        return -1;
    return query.value(0).toInt();
}

void tst_DesignerLivePlan::countPlans()
{
    const auto handler = form->rpddPadrao->BeforeGetQueryParams;
    form->rpddPadrao->BeforeGetQueryParams = [this, handler](TParams &params, bool &value) {
        ++plans;
        handler(params, value);
    };
}

void tst_DesignerLivePlan::livePreviewKeepsOnePlanWhileOpen()
{
    int plansAsOpened = 0;
    int headersAsOpened = 0;
    int pagesAsOpened = 0;
    QString livePlan;
    QString renewedPlan;
    int headersRenewed = 0;
    int headersAfterPreview = 0;
    QString planAfterPreview;
    int previewHeaders = 0;
    answerNextReadyDesigner([&](ReportDesigner *designer) {
        QApplication::setActiveWindow(designer);
        plansAsOpened = plans;
        headersAsOpened = planHeaders();
        pagesAsOpened = designer->livePreview()->pagesLaidOut();
        livePlan = Access::stNrConsPlan(*form);

        clickRenew(designer);
        renewedPlan = Access::stNrConsPlan(*form);
        headersRenewed = planHeaders();

        // A preview's plan stands beside the live one and goes with the preview.
        DialogAnswerer::answerNext(&shownPreview, [&](QWidget *preview) {
            previewHeaders = planHeaders();
            QTest::keyClick(preview, Qt::Key_Escape);
        });
        QTest::keyClick(designer, Qt::Key_F8);
        headersAfterPreview = planHeaders();
        planAfterPreview = Access::stNrConsPlan(*form);
        QTest::keyClick(designer, Qt::Key_Escape);
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);

    QTRY_VERIFY(!shownDesigner());
    QTRY_VERIFY(!FormWork::Running());
    QCOMPARE(plansAsOpened, 1);
    QCOMPARE(headersAsOpened, 1);
    QVERIFY(pagesAsOpened >= 1);
    QVERIFY(livePlan.startsWith(u'_'));
    QVERIFY(renewedPlan.startsWith(u'_'));
    QVERIFY(renewedPlan != livePlan);
    QCOMPARE(headersRenewed, 1); // the new plan in place of the first
    QCOMPARE(previewHeaders, 2);
    QCOMPARE(headersAfterPreview, 1);
    QCOMPARE(planAfterPreview, renewedPlan);
    QCOMPARE(plans, 3);
    QCOMPARE(sink->texts, QStringList());
    QCOMPARE(planHeaders(), 0);
}

void tst_DesignerLivePlan::stopWhilePlanIsMade_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("Esc") << false;
    QTest::newRow("designer close") << true;
}

// Esc stops the plan and keeps the designer, without data; closing the
// designer stops the plan and closes it once the request has ended. Either
// way the user reads the server's text of a stopped plan and no plan is left.
void tst_DesignerLivePlan::stopWhilePlanIsMade()
{
    QFETCH(bool, close);
    bool stayed = false;
    QString liveMessage;
    whenReady(planIsComputing, [&] {
        ReportDesigner *designer = shownDesigner();
        QVERIFY(designer);
        QApplication::setActiveWindow(designer);
        if (close)
            designer->close();
        else
            QTest::keyClick(
                designer->focusWidget() ? designer->focusWidget() : designer, Qt::Key_Escape);
    });
    if (!close) {
        answerNextReadyDesigner([&](ReportDesigner *designer) {
            stayed = true;
            liveMessage = designer->livePreview()->message();
            QCOMPARE(designer->livePreview()->pagesLaidOut(), 0);
            QTest::keyClick(designer, Qt::Key_Escape);
        });
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::ControlModifier);

    QTRY_VERIFY(!shownDesigner());
    QTRY_VERIFY(!FormWork::Running());
    QCOMPARE(stayed, !close);
    if (!close)
        QVERIFY2(liveMessage.contains(QStringLiteral("Atualizar")), qPrintable(liveMessage));
    QCOMPARE(plans, 1);
    QCOMPARE(sink->texts, QStringList { cancelledText });
    QTRY_COMPARE(planHeaders(), 0);
    QVERIFY(!activeBusyAnimation());
}

QTEST_MAIN(tst_DesignerLivePlan)
#include "tst_DesignerLivePlan.moc"
