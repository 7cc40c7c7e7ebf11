#include "request/RequestPeriod.h"
#include "services/vrx/SessionFunctions.h"
#include "services/vrx/TButtonFlat.h"
#include "services/vrx/TDateEditPlus.h"
#include "tests/common/RecordingSink.h"
#include "tests/common/TestDatabase.h"
#include "tests/common/TestSession.h"
#include "tests/form/FreshForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <memory>

class tst_DateEditors : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void typingOneCharacterEmptiesItsWeekdayBox_data();
    void typingOneCharacterEmptiesItsWeekdayBox();
    void aReportedDateFillsItsWeekdayBoxAndTagsThatEditor_data();
    void aReportedDateFillsItsWeekdayBoxAndTagsThatEditor();
    void leavingAnEditorChecksItsDate_data();
    void leavingAnEditorChecksItsDate();
    void everyTypedDateShowsItsWeekday_data();
    void everyTypedDateShowsItsWeekday();
    void thePeriodMenuSetsBothDatesFromTheProcessingDate_data();
    void thePeriodMenuSetsBothDatesFromTheProcessingDate();

private:
    // Shared by three of the data functions, so they run on the same two rows.
    void addEditorRows();
    TDateEditPlus *editor(const QString &name) const;
    QLineEdit *box(const QString &name) const;

    std::unique_ptr<TestSession> session;
    // Collects the message texts raised during a test, so that leavingAnEditorChecksItsDate() can
    // compare them.
    std::unique_ptr<RecordingSink> sink;
    std::unique_ptr<FreshForm> fresh;
    TfrmPesqConsProd *form = nullptr;
};

namespace {

// Gives the abbreviated weekday in Portuguese, such as "seg." for 9 March 2026. It names its
// locale itself, so the expected text doesn't depend on the default one.
QString weekdayOf(const QDate &date)
{
    return QLocale(QStringLiteral("pt_BR")).toString(date, QStringLiteral("ddd"));
}

} // namespace

// The host makes Brazilian Portuguese the default locale whatever the process
// locale says (the tests run on a C locale).
void tst_DateEditors::initTestCase()
{
    QLocale::setDefault(QLocale(QStringLiteral("pt_BR")));
}

void tst_DateEditors::cleanupTestCase()
{
    // Puts back the system locale, undoing initTestCase().
    QLocale::setDefault(QLocale::system());
}

void tst_DateEditors::init()
{
    session = TestSession::demoSupervisor(TestDatabase::sharedDemoUrl(), QStringLiteral("form"));
    sink = std::make_unique<RecordingSink>();
    fresh = std::make_unique<FreshForm>();
    QVERIFY(fresh->ok);
    // hasFocus() is true only inside the active window, so the focus waits in the tests would run
    // out without this.
    QVERIFY(QTest::qWaitForWindowActive(&fresh->area));
    form = fresh->form;
}

void tst_DateEditors::cleanup()
{
    fresh.reset();
    sink.reset();
    session.reset();
    form = nullptr;
}

TDateEditPlus *tst_DateEditors::editor(const QString &name) const
{
    return form->findChild<TDateEditPlus *>(name);
}

QLineEdit *tst_DateEditors::box(const QString &name) const
{
    return form->findChild<QLineEdit *>(name);
}

// Each row names an editor with its box and also the opposite pair, so a test can show that typing
// in one leaves the other alone.
void tst_DateEditors::addEditorRows()
{
    QTest::addColumn<QString>("editorName");
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<QString>("otherEditorName");
    QTest::addColumn<QString>("otherBoxName");
    QTest::newRow("start date") << "depDataInic"
                                << "edtDataInic"
                                << "depDataFina"
                                << "edtDataFina";
    QTest::newRow("end date") << "depDataFina"
                              << "edtDataFina"
                              << "depDataInic"
                              << "edtDataInic";
}

void tst_DateEditors::typingOneCharacterEmptiesItsWeekdayBox_data()
{
    addEditorRows();
}

void tst_DateEditors::typingOneCharacterEmptiesItsWeekdayBox()
{
    QFETCH(QString, editorName);
    QFETCH(QString, boxName);
    QFETCH(QString, otherBoxName);
    const QDate date(2024, 3, 5);
    form->depDataInic->SetDate(date);
    form->depDataFina->SetDate(date);
    // Confirms that the box was filled by SetDate(), so that finding it empty later is due to the
    // key press.
    QCOMPARE(box(boxName)->text(), weekdayOf(date));

    TDateEditPlus *edited = editor(editorName);
    edited->setFocus();
    QTRY_VERIFY(edited->lineEdit()->hasFocus());
    // Typing replaces the characters from the cursor on, so the first key lands on the tens digit
    // of the day and turns "05/03/2024" into "35/03/2024".
    edited->lineEdit()->setCursorPosition(0);
    QTest::keyClick(edited->lineEdit(), Qt::Key_3); // "35/03/2024": no date

    QCOMPARE(edited->Text(), QStringLiteral("35/03/2024"));
    QCOMPARE(box(boxName)->text(), QString());
    QCOMPARE(box(otherBoxName)->text(), weekdayOf(date));
}

void tst_DateEditors::aReportedDateFillsItsWeekdayBoxAndTagsThatEditor_data()
{
    addEditorRows();
}

void tst_DateEditors::aReportedDateFillsItsWeekdayBoxAndTagsThatEditor()
{
    QFETCH(QString, editorName);
    QFETCH(QString, boxName);
    QFETCH(QString, otherEditorName);
    QFETCH(QString, otherBoxName);
    TDateEditPlus *edited = editor(editorName);
    edited->setFocus();
    QTRY_VERIFY(edited->lineEdit()->hasFocus());
    edited->lineEdit()->setCursorPosition(0);

    // Seven of the eight digits, which leaves the year unfinished as 202. The text is no date yet,
    // so the box stays empty and the tag stays 0.
    QTest::keyClicks(edited->lineEdit(), QStringLiteral("2902202"));
    QCOMPARE(box(boxName)->text(), QString());
    QCOMPARE(edited->Tag(), 0);
    // The last digit completes 29/02/2024, a real date because 2024 is a leap year. Box and tag
    // must change on this key, before the editor is left.
    QTest::keyClick(edited->lineEdit(), Qt::Key_4);

    QCOMPARE(edited->Date(), QDate(2024, 2, 29));
    QCOMPARE(box(boxName)->text(), weekdayOf(QDate(2024, 2, 29)));
    QVERIFY(!box(boxName)->text().isEmpty());
    QCOMPARE(edited->Tag(), 999);
    // The other editor was not touched in this fresh form, so its tag is still 0 and its box
    // empty.
    QCOMPARE(editor(otherEditorName)->Tag(), 0);
    QCOMPARE(box(otherBoxName)->text(), QString());
}

void tst_DateEditors::leavingAnEditorChecksItsDate_data()
{
    addEditorRows();
}

// A text that is no date keeps the focus in its editor, with the editor's message.
void tst_DateEditors::leavingAnEditorChecksItsDate()
{
    QFETCH(QString, editorName);
    TDateEditPlus *edited = editor(editorName);
    edited->setFocus();
    QTRY_VERIFY(edited->lineEdit()->hasFocus());
    edited->lineEdit()->setCursorPosition(0);
    // Day 31 of month 02 with no year: text that can't be read as a date.
    QTest::keyClicks(edited->lineEdit(), QStringLiteral("3102"));

    QTest::keyClick(edited->lineEdit(), Qt::Key_Tab);

    // Comparing the whole list means that exactly one message may appear, not a second one when
    // the focus returns.
    QCOMPARE(sink->texts, QStringList { QStringLiteral("Data inválida.") });
    // Waits for the focus instead of reading it once, since it may come back only after pending
    // events are handled.
    QTRY_VERIFY(edited->lineEdit()->hasFocus());
}

void tst_DateEditors::everyTypedDateShowsItsWeekday_data()
{
    QTest::addColumn<QString>("editorName");
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<QString>("typed"); // over "09/03/2026", from the first position
    QTest::addColumn<QString>("weekday");
    // Four typed texts for each editor, eight rows in all. Each starts from 09/03/2026, a Monday.
    for (const auto &[editorName, boxName] : { std::pair { "depDataInic", "edtDataInic" },
             std::pair { "depDataFina", "edtDataFina" } }) {
        // After "10" the text already reads 10/03/2026, a Tuesday; the six keys that follow change
        // nothing and must not clear the box.
        QTest::addRow("%s, last keys retype the same digits", editorName)
            << editorName << boxName << "10032026"
            << "ter.";
        // One key turns 09 into 19, and 19/03/2026 is a Thursday, so a single key can lead
        // straight from one valid date to another.
        QTest::addRow("%s, first key only", editorName) << editorName << boxName << "1"
                                                        << "qui.";
        QTest::addRow("%s, same date typed again", editorName)
            << editorName << boxName << "09032026"
            << "seg.";
        // On the way the text passes through 31/03/2026, which is a real date; the month then
        // becomes 02 and the weekday shown for March must disappear.
        QTest::addRow("%s, no such day", editorName) << editorName << boxName << "31022026"
                                                     << "";
    }
}

// The box shows the weekday of every valid date in the edit, in Portuguese,
// and nothing for a text that is no date.
void tst_DateEditors::everyTypedDateShowsItsWeekday()
{
    QFETCH(QString, editorName);
    QFETCH(QString, boxName);
    QFETCH(QString, typed);
    QFETCH(QString, weekday);
    TDateEditPlus *edited = editor(editorName);
    edited->SetDate(QDate(2026, 3, 9));
    // Fixes the starting point: the box shows Monday before the first key.
    QCOMPARE(box(boxName)->text(), QStringLiteral("seg."));
    edited->setFocus();
    QTRY_VERIFY(edited->lineEdit()->hasFocus());
    edited->lineEdit()->setCursorPosition(0);

    QTest::keyClicks(edited->lineEdit(), typed);

    QCOMPARE(box(boxName)->text(), weekday);
}

void tst_DateEditors::thePeriodMenuSetsBothDatesFromTheProcessingDate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("byKeyboard");
    const QStringList names = RequestPeriod::names();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray name = names.at(i).toUtf8();
        QTest::newRow(name + " by F7 and arrows") << names.at(i) << true;
        QTest::newRow(name + " by mouse") << names.at(i) << false;
    }
}

// The dates the menu gives are those of krd-report's --period for the same
// name; the menu opens with F7 on the end date or a click on its button.
void tst_DateEditors::thePeriodMenuSetsBothDatesFromTheProcessingDate()
{
    QFETCH(QString, name);
    QFETCH(bool, byKeyboard);
    const QDate thursday(2026, 3, 26);
    session->processingDates.insert(FiliProc(), thursday);
    const std::optional<RequestPeriod::Days> expected = RequestPeriod::of(name, thursday);
    QVERIFY(expected);
    form->depDataInic->SetDate(QDate(2020, 1, 1));
    form->depDataFina->SetDate(QDate(2020, 1, 1));
    QMenu *menu = form->mnuPeriodo;
    QAction *action = menu->findChild<QAction *>(name);
    QVERIFY(action);
    QCOMPARE(action->text(), RequestPeriod::caption(name));
    if (byKeyboard) {
        QTest::mouseClick(form->depDataFina->focusProxy(), Qt::LeftButton);
        QTest::keyClick(form->depDataFina->focusProxy(), Qt::Key_F7);
        QTRY_VERIFY(menu->isVisible());
        for (qsizetype i = 0; i <= RequestPeriod::names().indexOf(name); ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction(), action);
        QTest::keyClick(menu, Qt::Key_Return);
    } else {
        QVERIFY(form->sbtPeriodo->toolTip().contains(QStringLiteral("F7")));
        QTest::mouseClick(form->sbtPeriodo, Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(form->depDataInic->Date(), expected->first);
    QCOMPARE(form->depDataFina->Date(), expected->last);
    QCOMPARE(box(QStringLiteral("edtDataFina"))->text(), weekdayOf(expected->last));
}

QTEST_MAIN(tst_DateEditors)
#include "tst_DateEditors.moc"
