/*
 * Drives a date editor in a real, active window through key presses, mouse clicks and setter
 * calls, then checks its text, date, events and focus. init() builds a fresh window for each test
 * and hooks two handlers that append to shared lists, so a test can check how often and in what
 * order they fired. Those lists fill up from setter calls as well as from typing, so a test that
 * cares only about later steps clears them first. Messages end up in a recording sink, whose texts
 * are compared word for word.
 */
#include "platform/widgets/ScreenFonts.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/TDateEditPlus.h"
#include "tests/common/RecordingSink.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFont>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <stdexcept>

class tst_TDateEditPlus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typingFullDateReportsItOnce();
    void typingOneDigitIsAChangeOnly();
    void setDateFiresChangeThenDateChange();
    void retypedDateIsReportedAgain();
    void checkValidDate_data();
    void checkValidDate();
    void leavingInvalidDateKeepsTheFocus();
    void calendarPickFromKeyboard_data();
    void calendarPickFromKeyboard();
    void calendarOpensFromButtonAndEscapeChangesNothing();
    void showsValidDateAndWeekday();
    void handlerErrorWhileTypingIsReported();

private:
    void typeIntoEditor(const QString &keys);

    // Owns the editor and the second line edit as their Qt parent, so the raw pointers below are
    // valid only between init() and cleanup().
    std::unique_ptr<QWidget> window;
    std::unique_ptr<RecordingSink> sink;
    TDateEditPlus *editor = nullptr;
    QLineEdit *next = nullptr;
    // Handler calls in firing order, as "change" or "date"; reportedDates holds what Date()
    // returned inside the date handler at that moment.
    QStringList events;
    QList<QDate> reportedDates;
};

void tst_TDateEditPlus::initTestCase()
{
    // Runs once, before init() creates the first widget, so the editors are built with the
    // substitution already in place.
    substituteScreenFonts();
}

void tst_TDateEditPlus::init()
{
    sink = std::make_unique<RecordingSink>();
    window = std::make_unique<QWidget>();
    auto *layout = new QHBoxLayout(window.get());
    editor = new TDateEditPlus(window.get());
    editor->setObjectName(QStringLiteral("depDataInic"));
    next = new QLineEdit(window.get());
    layout->addWidget(editor);
    layout->addWidget(next);
    events.clear();
    reportedDates.clear();
    // A QCOMPARE that fails in here returns from the lambda alone: the failure is recorded and the
    // event is not appended, but the test function carries on.
    editor->OnChange = [this](QObject *sender) {
        QCOMPARE(sender, editor);
        events << QStringLiteral("change");
    };
    editor->OnDateChange = [this](QObject *sender) {
        QCOMPARE(sender, editor);
        events << QStringLiteral("date");
        reportedDates << editor->Date();
    };
    window->show();
    // Key clicks are sent to QApplication::focusWidget(), which needs an active window. If this
    // check fails in init(), Qt Test does not run the test function.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void tst_TDateEditPlus::cleanup()
{
    // The window goes first and takes both editors with it, so the sink still exists while the
    // widgets are destroyed.
    window.reset();
    sink.reset();
}

void tst_TDateEditPlus::typeIntoEditor(const QString &keys)
{
    // Focus is set before focusWidget() is read, because the keys go to whichever widget really
    // holds the focus. The cursor is put at 0 so that typing fills the text from its first
    // position.
    editor->setFocus();
    editor->lineEdit()->setCursorPosition(0);
    QTest::keyClicks(QApplication::focusWidget(), keys);
}

void tst_TDateEditPlus::typingFullDateReportsItOnce()
{
    typeIntoEditor(QStringLiteral("12032026"));
    QCOMPARE(editor->Text(), QStringLiteral("12/03/2026"));
    // Eight typed digits give eight changes, although the text ends up ten characters long: the
    // slashes cause no event of their own. The date is reported once, at the eighth digit and
    // after that digit's change.
    QCOMPARE(events.count(QStringLiteral("change")), 8);
    QCOMPARE(reportedDates, QList<QDate> { QDate(2026, 3, 12) });
    QCOMPARE(events.last(), QStringLiteral("date"));
}

void tst_TDateEditPlus::typingOneDigitIsAChangeOnly()
{
    typeIntoEditor(QStringLiteral("1"));
    QCOMPARE(events, QStringList { "change" });
    QCOMPARE(editor->Text(), QStringLiteral("1"));
    QVERIFY(editor->Date().isNull());
}

void tst_TDateEditPlus::setDateFiresChangeThenDateChange()
{
    editor->SetDate(QDate(2026, 3, 12));
    QCOMPARE(events, (QStringList { "change", "date" }));
    QCOMPARE(editor->Text(), QStringLiteral("12/03/2026"));
    // Setting the date the editor already holds fires nothing, so the count stays at 2.
    editor->SetDate(QDate(2026, 3, 12));
    QCOMPARE(events.size(), 2);
    // A null date empties the text, which counts as a change, but no date event follows.
    editor->SetDate(QDate());
    QCOMPARE(events, (QStringList { "change", "date", "change" }));
    QCOMPARE(editor->Text(), QString());
}

void tst_TDateEditPlus::retypedDateIsReportedAgain()
{
    editor->SetDate(QDate(2026, 3, 12));
    editor->setFocus();
    editor->lineEdit()->end(false);
    // Backspace turns 12/03/2026 into 12/03/202, which is no full date, and typing 6 completes the
    // same day again. The first entry in reportedDates comes from SetDate() and the second from
    // the keyboard, so a date equal to the last one is still reported once the text has been
    // incomplete in between.
    QTest::keyClick(editor->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(editor->Text(), QStringLiteral("12/03/202"));
    QTest::keyClick(editor->lineEdit(), Qt::Key_6);
    QCOMPARE(reportedDates, (QList<QDate> { QDate(2026, 3, 12), QDate(2026, 3, 12) }));
}

void tst_TDateEditPlus::checkValidDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("no such day") << "31/02/2026" << false;
    QTest::newRow("leap day of a common year") << "29/02/2027" << false;
    QTest::newRow("month thirteen") << "01/13/2026" << false;
    QTest::newRow("partly typed") << "12/0" << false;
    // An empty editor is accepted, which leaves it to the caller to demand a date.
    QTest::newRow("empty passes") << "" << true;
    QTest::newRow("leap day") << "29/02/2028" << true;
}

void tst_TDateEditPlus::checkValidDate()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    editor->SetText(text);
    // Text that is no date must be kept as given, otherwise CheckValidDate() would have nothing to
    // reject.
    QCOMPARE(editor->Text(), text);
    if (valid) {
        editor->CheckValidDate();
        QVERIFY(sink->texts.isEmpty());
    } else {
        // Moves the focus away first, so that the hasFocus() check below proves CheckValidDate()
        // brought it back before throwing EAbort.
        next->setFocus();
        QVERIFY_THROWS_EXCEPTION(EAbort, editor->CheckValidDate());
        QCOMPARE(sink->texts, QStringList { "Data inválida." });
        QVERIFY(editor->lineEdit()->hasFocus());
    }
}

void tst_TDateEditPlus::leavingInvalidDateKeepsTheFocus()
{
    // The check runs inside the exit handler, so the EAbort it throws is raised while Tab is
    // moving the focus. The outcome must be a single message and the focus back in the editor.
    editor->OnExit = [this](QObject *) { editor->CheckValidDate(); };
    // Completes the text as 31/02/2026: all positions are filled, but there is no such day, so no
    // date is reported.
    typeIntoEditor(QStringLiteral("31022026"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(sink->texts, QStringList { "Data inválida." });
    QCOMPARE(QApplication::focusWidget(), editor->lineEdit());
    QVERIFY(reportedDates.isEmpty());
}

void tst_TDateEditPlus::calendarPickFromKeyboard_data()
{
    // The key and modifier travel as int columns and are cast back to their Qt types in the test.
    QTest::addColumn<int>("openKey");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
    QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier);
}

void tst_TDateEditPlus::calendarPickFromKeyboard()
{
    QFETCH(int, openKey);
    QFETCH(int, modifiers);
    editor->SetDate(QDate(2026, 3, 12));
    // Drops the events fired by SetDate() above, so the lists hold what the calendar pick causes
    // and nothing else.
    events.clear();
    reportedDates.clear();
    editor->setFocus();
    QTest::keyClick(
        QApplication::focusWidget(), Qt::Key(openKey), Qt::KeyboardModifiers(modifiers));
    QCalendarWidget *calendar = editor->calendar();
    QVERIFY(calendar);
    QCOMPARE(QApplication::activePopupWidget(), calendar);
    QCOMPARE(calendar->selectedDate(), QDate(2026, 3, 12));
    // The popup must open at or below the editor's bottom edge; both sides are compared in global
    // coordinates.
    QVERIFY(calendar->geometry().top() >= editor->mapToGlobal(QPoint(0, editor->height())).y());

    // Right goes from the 12th to the 13th, Down adds a week and reaches the 20th, and Return
    // picks it. The 13th must not show up in reportedDates.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(editor->calendar(), nullptr);
    QCOMPARE(editor->Date(), QDate(2026, 3, 20));
    QCOMPARE(reportedDates, QList<QDate> { QDate(2026, 3, 20) });
    QCOMPARE(QApplication::focusWidget(), editor->lineEdit());
}

void tst_TDateEditPlus::calendarOpensFromButtonAndEscapeChangesNothing()
{
    editor->SetDate(QDate(2026, 3, 12));
    events.clear();
    editor->setFocus();
    QTest::mouseClick(editor->dropDownButton(), Qt::LeftButton);
    QCalendarWidget *calendar = editor->calendar();
    QVERIFY(calendar);
    // Window id 0 stands for the whole screen, so the popup's own position and size cut its
    // picture out of it.
    const QImage shot
        = calendar->screen()
              ->grabWindow(0, calendar->x(), calendar->y(), calendar->width(), calendar->height())
              .toImage();
    QVERIFY(!shot.isNull());
    QVERIFY(shot.width() > 100);
    // Moves the selection inside the calendar to the 13th; Escape must then discard it, leaving
    // the date at the 12th with no event fired.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(editor->calendar(), nullptr);
    QCOMPARE(editor->Date(), QDate(2026, 3, 12));
    QVERIFY(events.isEmpty());
    QCOMPARE(QApplication::focusWidget(), editor->lineEdit());
}

void tst_TDateEditPlus::showsValidDateAndWeekday()
{
    editor->SetValidDateColor(Qt::blue);
    // The background colour is there before a date is set, unlike the text colour and the tooltip,
    // which depend on a valid date.
    QCOMPARE(editor->lineEdit()->palette().color(QPalette::Base), QColor(255, 255, 225));
    editor->SetDate(QDate(2026, 3, 12));
    QCOMPARE(editor->lineEdit()->palette().color(QPalette::Text), QColor(Qt::blue));
    // 12 March 2026 is a Thursday, and the tooltip gives that weekday's name.
    QCOMPARE(editor->lineEdit()->toolTip(), QStringLiteral("Quinta"));
    // Once the text is incomplete, the colour and the weekday both have to go.
    editor->SetText(QStringLiteral("12/03/20"));
    QVERIFY(editor->lineEdit()->palette().color(QPalette::Text) != QColor(Qt::blue));
    QCOMPARE(editor->lineEdit()->toolTip(), QString());
    QCOMPARE(editor->NomeSemana().size(), 7);
    QCOMPARE(editor->NomeSemana().first(), QStringLiteral("Domingo"));
    QCOMPARE(editor->DateTime(), QDateTime());
    editor->SetDateTime(QDateTime(QDate(2026, 3, 12), QTime(10, 30)));
    // The time of day is dropped: 10:30 goes in and midnight comes back.
    QCOMPARE(editor->DateTime(), QDateTime(QDate(2026, 3, 12), QTime(0, 0)));
}

void tst_TDateEditPlus::handlerErrorWhileTypingIsReported()
{
    // Replaces the recording handler from init(). Exceptions must not pass through Qt's event
    // delivery, so the editor has to turn this one into a message, and the typed digit stays in
    // the text.
    editor->OnChange = [](QObject *) { throw std::runtime_error("Falha ao tratar a data."); };
    typeIntoEditor(QStringLiteral("1"));
    QCOMPARE(editor->Text(), QStringLiteral("1"));
    QCOMPARE(sink->texts, QStringList { "Falha ao tratar a data." });
}

QTEST_MAIN(tst_TDateEditPlus)
#include "tst_TDateEditPlus.moc"
