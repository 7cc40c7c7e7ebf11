// When the checks of the group, dish and date edits run on the real form: on
// a move of the keyboard focus to another control of the form that takes the
// focus (Tab, Shift+Tab, a click, an accelerator), and not on a click of a
// button that takes no focus, nor when the window is activated or closed.

#include "platform/widgets/TMaskEdit.h"
#include "services/vrx/TBtnPesquisa.h"
#include "services/vrx/TButtonFlat.h"
#include "services/vrx/TDateEditPlus.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/filters/FilterScreen.h"
#include "tests/filters/FocusRecordingSink.h"

#include <QComboBox>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QtTest>

using Access = PesqConsProdTestAccess;

namespace {

// Each check has its own text, so the text recorded tells which check ran.
const QString dishUnknown = QStringLiteral("Prato não cadastrado.");
const QString groupUnknown = QStringLiteral("Grupo de filiais não cadastrado.");
const QString invalidDate = QStringLiteral("Data inválida.");

// A point of the MDI child's own title bar: its close button or its caption.
QPoint titleBarPoint(QMdiSubWindow *child, QStyle::SubControl part)
{
    // Describes the title bar to the style from the child's state, flags and size, since
    // QMdiSubWindow offers no call that tells where its buttons are.
    QStyleOptionTitleBar option;
    option.initFrom(child);
    option.text = child->windowTitle();
    option.titleBarState = child->windowState();
    option.titleBarFlags = child->windowFlags();
    option.subControls = QStyle::SC_All;
    // The height is asked for with the option itself, so the state and flags have to be filled in
    // first. The rectangle starts at 0,0, which makes the result a point in the child's own
    // coordinates.
    option.rect = QRect(0, 0, child->width(),
        child->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, child));
    return child->style()->subControlRect(QStyle::CC_TitleBar, &option, part, child).center();
}

// The MDI child acts on the part of its title bar that the mouse came over.
void clickTitleBar(QMdiSubWindow *child, QStyle::SubControl part)
{
    const QPoint where = titleBarPoint(child, part);
    // Goes to the middle first, so that the next move really enters the part of the title bar even
    // if the pointer was already there.
    QTest::mouseMove(child, QPoint(child->width() / 2, child->height() / 2));
    QTest::mouseMove(child, where);
    QTest::mouseClick(child, Qt::LeftButton, {}, where);
}

} // namespace

// Each row types a faulty code or date into one edit, then leaves it, or acts without leaving it,
// in one particular way; the sink shows whether the check ran.
class tst_ExitChecks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void checkRunsWhenTheFocusMovesOn_data();
    void checkRunsWhenTheFocusMovesOn();
    void lookupButtonsOpenTheirListWithoutACheck_data();
    void lookupButtonsOpenTheirListWithoutACheck();
    void cancelAndTheWindowsCloseAlwaysClose_data();
    void cancelAndTheWindowsCloseAlwaysClose();
    void titleBarClickRunsNoCheck();
    void printReportsOnlyTheFirstFault();

private:
    // Focuses the edit with a click and types `text` at its first position.
    void typeInto(QWidget *edit, const QString &text);
    // Gives the widget that takes the keyboard focus for a name used in the data tables.
    QWidget *control(const QString &name) const;

    FilterScreen screen;
    std::unique_ptr<FocusRecordingSink> sink;
    // Dangles once a test has closed the form; after that, use `screen.form`, which becomes null
    // by itself.
    TfrmPesqConsProd *form = nullptr;
};

void tst_ExitChecks::initTestCase()
{
    QVERIFY2(screen.start(), qPrintable(screen.failure()));
}

void tst_ExitChecks::init()
{
    sink = std::make_unique<FocusRecordingSink>();
    form = screen.open();
    QVERIFY(form);
    // Focus changes reach the edits only in an active window, and ModalAnswer waits for an active
    // dialog, so no test starts before the window is active.
    QVERIFY(QTest::qWaitForWindowActive(form->window()));
}

void tst_ExitChecks::cleanup()
{
    // Also right after a test that has closed the form itself: close() deletes the child only
    // while its guarded pointer is set, then ends the session.
    screen.close();
    form = nullptr;
    sink.reset();
}

QWidget *tst_ExitChecks::control(const QString &name) const
{
    // The date editor passes its focus to an inner line edit, so the clicks, keys and focus checks
    // have to go to that one.
    if (name == QLatin1String("depDataInic"))
        return form->depDataInic->lineEdit();
    return form->findChild<QWidget *>(name);
}

void tst_ExitChecks::typeInto(QWidget *edit, const QString &text)
{
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
    // On failure this leaves only the helper: the test is marked as failed, but the caller's next
    // lines still run.
    QTRY_VERIFY(edit->hasFocus());
    // The click puts the cursor where it hit, which in a masked edit may be past the first
    // position; the text has to start at the first.
    if (auto *line = qobject_cast<QLineEdit *>(edit))
        line->home(false);
    QTest::keyClicks(edit, text);
}

void tst_ExitChecks::checkRunsWhenTheFocusMovesOn_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("move"); // "tab", "backtab", "click:NAME" or "alt:KEY"
    QTest::addColumn<QString>("message");

    QTest::newRow("dish, Tab") << "medPratoIni"
                               << "9999999"
                               << "tab" << dishUnknown;
    QTest::newRow("dish, Shift+Tab") << "medPratoFin"
                                     << "9999999"
                                     << "backtab" << dishUnknown;
    QTest::newRow("dish, click in another edit") << "medPratoIni"
                                                 << "9999999"
                                                 << "click:medPratoFin" << dishUnknown;
    QTest::newRow("dish, click on a radio button") << "medPratoFin"
                                                   << "9999999"
                                                   << "click:rbtTodosProd" << dishUnknown;
    QTest::newRow("group, click in the list of reports") << "medCdGrupo"
                                                         << "99"
                                                         << "click:cbbReportNames" << groupUnknown;
    // The digits stand for day 31 of month 02 in 2026, a complete date that does not exist.
    QTest::newRow("date, Tab") << "depDataInic"
                               << "31022026"
                               << "tab" << invalidDate;
}

void tst_ExitChecks::checkRunsWhenTheFocusMovesOn()
{
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, move);
    QFETCH(QString, message);
    QWidget *left = control(edit);
    typeInto(left, typed);

    if (move == QLatin1String("tab")) {
        QTest::keyClick(left, Qt::Key_Tab);
    } else if (move == QLatin1String("backtab")) {
        // A real Shift+Tab reaches Qt as Key_Backtab with Shift held, not as Key_Tab.
        QTest::keyClick(left, Qt::Key_Backtab, Qt::ShiftModifier);
    } else {
        // Takes what follows the first colon: "click:medPratoFin" gives "medPratoFin".
        QWidget *target = control(move.section(u':', 1));
        // Clicks near the left edge, where a radio button has its indicator; the middle of a wide
        // button may lie beyond its label.
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(6, target->height() / 2));
        // A click on the list of reports opens its popup, which would keep the keyboard from the
        // edit that is to get the focus back.
        if (auto *combo = qobject_cast<QComboBox *>(target))
            combo->hidePopup();
    }

    // Exactly one message: returning the focus to the edit must not set off a second check.
    QCOMPARE(sink->texts, QStringList { message });
    QTRY_VERIFY(left->hasFocus());
}

void tst_ExitChecks::lookupButtonsOpenTheirListWithoutACheck_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");

    QTest::newRow("dish lookup of the edit") << "medPratoIni"
                                             << "9999999"
                                             << "BtnPratoIni"
                                             << "Prato";
    // The button belongs to the other dish edit, yet the faulty code in the edit with the focus
    // still goes unchecked.
    QTest::newRow("dish lookup of the other edit") << "medPratoIni"
                                                   << "9999999"
                                                   << "BtnPratoFin"
                                                   << "Prato";
    QTest::newRow("group lookup") << "medCdGrupo"
                                  << "9"
                                  << "btpGrupo"
                                  << "Filial";
    QTest::newRow("product picker") << "medPratoFin"
                                    << "9999999"
                                    << "sbtProduto"
                                    << "Produto";
}

// A click on a button that takes no focus leaves the typed code as it is:
// nothing is widened, nothing reset, the list opens.
void tst_ExitChecks::lookupButtonsOpenTheirListWithoutACheck()
{
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(QString, title);
    QWidget *left = control(edit);
    typeInto(left, typed);
    // Chosen from code: a click on the radio button would leave the edit.
    form->rbtListaFili->setChecked(true);
    // With a branch list chosen, a reset of the choices, as a change of the group code causes,
    // would show in the comparisons below.
    Access::stListaFili(*form) = QStringLiteral("_0001_");

    // Escape closes the list without a pick, so a text that differs afterwards can't come from the
    // lookup.
    ModalAnswer person([](QWidget *) { pressKey(Qt::Key_Escape); });
    QTest::mouseClick(form->findChild<TButtonFlat *>(button), Qt::LeftButton);

    QCOMPARE(person.count, 1);
    QCOMPARE(person.title, title);
    QCOMPARE(sink->texts, QStringList());
    // For the group this means that "9" stays "9" and is not brought to "0000000009". The cast
    // holds because the rows name only mask edits.
    QCOMPARE(static_cast<TMaskEdit *>(left)->Text(), typed);
    QVERIFY(form->rbtListaFili->isChecked());
    QCOMPARE(Access::stListaFili(*form), QStringLiteral("_0001_"));
}

void tst_ExitChecks::cancelAndTheWindowsCloseAlwaysClose_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");

    // Three faulty entries and two ways to close give six rows.
    for (const QString how : { "Cancelar", "title bar close button" }) {
        QTest::addRow("unknown dish, %s", qPrintable(how)) << "medPratoIni"
                                                           << "9999999" << how;
        QTest::addRow("unknown group, %s", qPrintable(how)) << "medCdGrupo"
                                                            << "99" << how;
        // Only a day and a month are typed, so the entry is incomplete as well as impossible.
        QTest::addRow("invalid date, %s", qPrintable(how)) << "depDataInic"
                                                           << "3102" << how;
    }
}

void tst_ExitChecks::cancelAndTheWindowsCloseAlwaysClose()
{
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    typeInto(control(edit), typed);

    // Fetched while the form is still there; after the close `form` must not be used.
    QMdiSubWindow *child = form->MdiChild();
    QVERIFY(child);
    if (how == QLatin1String("Cancelar"))
        QTest::mouseClick(form->sbtCancel, Qt::LeftButton);
    else
        clickTitleBar(child, QStyle::SC_TitleBarCloseButton);

    // The form may be deleted only in a later turn of the event loop, so the test waits for the
    // guarded pointer to become null.
    QTRY_VERIFY(screen.form.isNull());
    // Neither way of closing may complain about the faulty entry, or the user could not get out of
    // the form without correcting it.
    QCOMPARE(sink->texts, QStringList());
}

void tst_ExitChecks::titleBarClickRunsNoCheck()
{
    typeInto(form->medPratoIni, QStringLiteral("9999999"));
    QMdiSubWindow *child = form->MdiChild();

    clickTitleBar(child, QStyle::SC_TitleBarLabel);
    QCoreApplication::processEvents(); // what the click posted, if anything

    QCOMPARE(sink->texts, QStringList());
    QVERIFY(form->medPratoIni->hasFocus());
}

// The unknown dish is step 9 of the validation, the empty product list step 8.
void tst_ExitChecks::printReportsOnlyTheFirstFault()
{
    // Leaves two faults in the form at once, the unknown dish and the missing product, to show
    // which one is reported.
    typeInto(form->medPratoIni, QStringLiteral("9999999"));

    // This click must not set off the dish's own exit check, or its message would be recorded
    // ahead of that of the validation.
    QTest::mouseClick(form->sbtPrint, Qt::LeftButton);

    // Step 8 stops the validation, so the dish of step 9 is never reported.
    QCOMPARE(sink->texts, QStringList { QStringLiteral("Produto deve ser informado.") });
    // The focus goes to the control of the reported fault and not back to the dish edit, although
    // that was the last one used.
    QTRY_VERIFY(form->rbtListaProd->hasFocus());
}

QTEST_MAIN(tst_ExitChecks)
#include "tst_ExitChecks.moc"
