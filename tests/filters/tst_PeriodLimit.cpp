// The longest period the server plans, learned by the form when it connects:
// a longer one is refused by print, preview and save as before any dialog
// opens, with the server's text and the focus on the end date.

#include "services/vrx/TButtonFlat.h"
#include "services/vrx/TDateEditPlus.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/filters/FilterScreen.h"
#include "tests/filters/FocusRecordingSink.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

class tst_PeriodLimit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void longerPeriodIsRefusedBeforeAnyDialog_data();
    void longerPeriodIsRefusedBeforeAnyDialog();
    void menusEndingBeforeThePeriodAreAskedAbout_data();
    void menusEndingBeforeThePeriodAreAskedAbout();

private:
    FilterScreen screen;
    std::unique_ptr<FocusRecordingSink> sink;
    TfrmPesqConsProd *form = nullptr;
};

void tst_PeriodLimit::initTestCase()
{
    QVERIFY2(screen.start({ QStringLiteral("--max-period-days"), QStringLiteral("31") }),
        qPrintable(screen.failure()));
}

void tst_PeriodLimit::init()
{
    sink = std::make_unique<FocusRecordingSink>();
    form = screen.open();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowActive(form->window()));
}

void tst_PeriodLimit::cleanup()
{
    screen.close();
    form = nullptr;
    sink.reset();
}

void tst_PeriodLimit::longerPeriodIsRefusedBeforeAnyDialog_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("days");
    QTest::addColumn<bool>("refused");
    for (const char *command : { "sbtPrint", "sbtPreview", "sbtSalvarComo" }) {
        QTest::addRow("%s, one day over", command) << command << 32 << true;
        QTest::addRow("%s, a year", command) << command << 366 << true;
    }
    QTest::newRow("sbtSalvarComo, the longest period") << "sbtSalvarComo" << 31 << false;
}

void tst_PeriodLimit::longerPeriodIsRefusedBeforeAnyDialog()
{
    QFETCH(QString, command);
    QFETCH(int, days);
    QFETCH(bool, refused);
    const QDate first(2026, 3, 1);
    form->depDataInic->SetDate(first);
    // Both ends count as days, hence the minus one: 31 days from 1 March end on 31 March, 32 days
    // on 1 April.
    form->depDataFina->SetDate(first.addDays(days - 1));
    QTest::mouseClick(form->rbtTodosProd, Qt::LeftButton, {}, QPoint(6, 8));
    QVERIFY(form->rbtTodosProd->isChecked());

    ModalAnswer person([](QWidget *) { pressKey(Qt::Key_Escape); });
    QTest::mouseClick(form->findChild<TButtonFlat *>(command), Qt::LeftButton);

    if (refused) {
        QCOMPARE(person.count, 0);
        QCOMPARE(
            sink->texts, QStringList { QStringLiteral("Período deve ter no máximo 31 dias.") });
        QTRY_VERIFY(form->depDataFina->lineEdit()->hasFocus());
    } else {
        // The dialog may open after the click has returned, so its count is polled, while the
        // refusal above is read at once.
        QTRY_COMPARE(person.count, 1);
        QCOMPARE(sink->texts, QStringList());
    }
}

void tst_PeriodLimit::menusEndingBeforeThePeriodAreAskedAbout_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("Sim: the command goes on") << true;
    QTest::newRow("Não: nothing is requested") << false;
}

// The demo's menus end before the month does: the command asks first, with
// the branches' last menu days and the period's end.
void tst_PeriodLimit::menusEndingBeforeThePeriodAreAskedAbout()
{
    QFETCH(bool, goOn);
    form->depDataInic->SetDate(QDate(2026, 3, 1));
    form->depDataFina->SetDate(QDate(2026, 3, 31));
    QTest::mouseClick(form->rbtTodosProd, Qt::LeftButton, {}, QPoint(6, 8));
    sink->answer = goOn;

    ModalAnswer person([](QWidget *) { pressKey(Qt::Key_Escape); });
    QTest::mouseClick(
        form->findChild<TButtonFlat *>(QStringLiteral("sbtSalvarComo")), Qt::LeftButton);

    QCOMPARE(sink->questions.size(), 1);
    QVERIFY2(sink->questions.at(0).contains(QStringLiteral("antes do fim do período (31/03/2026)")),
        qPrintable(sink->questions.at(0)));
    QVERIFY2(sink->questions.at(0).contains(QStringLiteral("0001 (até ")),
        qPrintable(sink->questions.at(0)));
    QCOMPARE(sink->texts, QStringList());
    if (goOn)
        QTRY_COMPARE(person.count, 1);
    else
        QCOMPARE(person.count, 0);
}

QTEST_MAIN(tst_PeriodLimit)
#include "tst_PeriodLimit.moc"
