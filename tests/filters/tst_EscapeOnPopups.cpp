// Esc on the real form closes what is on top: a popup open over the form
// (the date editor's calendar, the report list dropped down, a completer, a
// button's menu) closes alone, and only with nothing open does Esc close the
// form.

#include "platform/widgets/TMaskEdit.h"
#include "services/dadosgerrel/TfrmDadosGerRel.h"
#include "services/vrx/TButtonFlat.h"
#include "services/vrx/TDateEditPlus.h"
#include "tests/filters/FilterScreen.h"

#include <QComboBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

namespace {

enum class Popup { Calendar, ReportList, Completer, ButtonMenu };

// Opens the popup as a person does: keys on the focused control, or a right
// click.
void openPopup(TfrmPesqConsProd *form, Popup popup)
{
    switch (popup) {
    case Popup::Calendar:
        form->depDataInic->lineEdit()->setFocus();
        QTest::keyClick(form->depDataInic->lineEdit(), Qt::Key_F4);
        break;
    case Popup::ReportList:
        form->cbbReportNames->setFocus();
        QTest::keyClick(form->cbbReportNames, Qt::Key_Down, Qt::AltModifier);
        break;
    case Popup::Completer: {
        auto *completer = new QCompleter(QStringList { "SUL", "SUDESTE" }, form->medCdGrupo);
        form->medCdGrupo->setCompleter(completer);
        form->medCdGrupo->setFocus();
        QTest::keyClicks(form->medCdGrupo, QStringLiteral("SU"));
        break;
    }
    case Popup::ButtonMenu: {
        // The context-menu event that the window system sends after a right click.
        const QPoint at(10, 10);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, form->sbtSalvarComo->mapToGlobal(at));
        QApplication::sendEvent(form->sbtSalvarComo, &menu);
        break;
    }
    }
}

} // namespace

class tst_EscapeOnPopups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(screen.start(), qPrintable(screen.failure())); }
    void cleanup() { screen.close(); }

    void escClosesThePopupAloneThenTheForm_data();
    void escClosesThePopupAloneThenTheForm();

private:
    FilterScreen screen;
};

void tst_EscapeOnPopups::escClosesThePopupAloneThenTheForm_data()
{
    QTest::addColumn<Popup>("popup");
    QTest::newRow("calendar of de") << Popup::Calendar;
    QTest::newRow("report list dropped down") << Popup::ReportList;
    QTest::newRow("completer of a code") << Popup::Completer;
    QTest::newRow("menu of Salvar como") << Popup::ButtonMenu;
}

void tst_EscapeOnPopups::escClosesThePopupAloneThenTheForm()
{
    QFETCH(Popup, popup);
    TfrmPesqConsProd *form = screen.open();
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowActive(form->window()));
    const QString before = form->depDataInic->Text();

    openPopup(form, popup);
    QWidget *open = QApplication::activePopupWidget();
    QVERIFY(open);
    QVERIFY(QTest::qWaitForWindowExposed(open));

    // A key goes where the open popup has its focus, as the window system sends it.
    QTest::keyClick(open->focusWidget() ? open->focusWidget() : open, Qt::Key_Escape);
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(!open->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!screen.form.isNull());
    QVERIFY(form->isVisible());
    QCOMPARE(form->depDataInic->Text(), before);

    // Nothing is open over the form now: Esc is "Cancelar".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(screen.form.isNull());
}

QTEST_MAIN(tst_EscapeOnPopups)
#include "tst_EscapeOnPopups.moc"
