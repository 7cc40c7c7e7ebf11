// The dish range on the real form: the lookup of the current branch's dishes,
// the names beside the two codes and the check when an edit is left.

#include "platform/data/TADOIBQuery.h"
#include "platform/data/TSqlQuery.h"
#include "platform/widgets/TMaskEdit.h"
#include "services/vrx/TBtnPesquisa.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/filters/FilterScreen.h"
#include "tests/filters/FocusRecordingSink.h"

#include <QLineEdit>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Expected both for a code that no dish has and for a dish that belongs to another branch: the
// form makes no difference between the two.
const QString dishUnknown = QStringLiteral("Prato não cadastrado.");

} // namespace

// The server and the database copy live as long as the class, while init() and cleanup() give each
// data row a form of its own, so no row depends on the codes typed by another.
class tst_DishLookup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pickFillsCodeAndName_data();
    void pickFillsCodeAndName();
    void leavingTheEditChecksTheCode_data();
    void leavingTheEditChecksTheCode();
    void changeOfTheCodeClearsOnlyItsName_data();
    void changeOfTheCodeClearsOnlyItsName();

private:
    // Searches by object name, so the names in the data tables must match those of the form's
    // edits.
    TMaskEdit *edit(const QString &name) const { return form->findChild<TMaskEdit *>(name); }
    QLineEdit *nameBox(const QString &editName) const;
    void addEditColumn();
    int countDishes(const QString &where) const;

    FilterScreen screen;
    // Installed before the form opens and removed after it is gone, so it also records messages
    // shown while the form starts or closes.
    std::unique_ptr<FocusRecordingSink> sink;
    // Not owned: it points at the form held by `screen` and is valid only between init() and
    // cleanup().
    TfrmPesqConsProd *form = nullptr;
};

void tst_DishLookup::initTestCase()
{
    // A failure here makes Qt Test skip the tests of the class, so they can rely on a running
    // server.
    QVERIFY2(screen.start(), qPrintable(screen.failure()));
}

void tst_DishLookup::init()
{
    sink = std::make_unique<FocusRecordingSink>();
    form = screen.open();
    QVERIFY(form);
}

void tst_DishLookup::cleanup()
{
    // The form is deleted while the sink is still installed; only then is the pointer dropped and
    // the previous sink put back.
    screen.close();
    form = nullptr;
    sink.reset();
}

QLineEdit *tst_DishLookup::nameBox(const QString &editName) const
{
    // Any name other than "medPratoIni" gives the box of the last dish.
    return editName == QLatin1String("medPratoIni") ? form->edtNmPratoIni : form->edtNmPratoFin;
}

// Counts with SQL of its own, past the form's query, to give the lookup an independent figure.
// `where` is pasted into the statement as it is, so it must be a complete condition; -1 means that
// the query failed, which no real count can equal.
int tst_DishLookup::countDishes(const QString &where) const
{
    QSqlQuery query(screen.fixture.session().database());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM PRATO WHERE ") + where) || !query.next())
        return -1;
    return query.value(0).toInt();
}

void tst_DishLookup::pickFillsCodeAndName_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("editName");
    QTest::newRow("first dish") << "BtnPratoIni"
                                << "medPratoIni";
    QTest::newRow("last dish") << "BtnPratoFin"
                               << "medPratoFin";
}

void tst_DishLookup::pickFillsCodeAndName()
{
    QFETCH(QString, button);
    QFETCH(QString, editName);
    // Starts from another dish, so the test shows that the pick replaces both the code and the
    // name. The name is set second so that a clearing caused by the change of the code can't
    // remove it.
    edit(editName)->SetText(QStringLiteral("0020001"));
    nameBox(editName)->setText(QStringLiteral("Pão com manteiga - light"));

    int listed = -1;
    // Has to exist before the click: the modal list keeps mouseClick() from returning, and this
    // answer runs from a timer inside the list's own event loop.
    ModalAnswer person([&](QWidget *) {
        // Read while the list is open and before anything is typed, so neither the search nor the
        // closing can affect the count.
        listed = form->qryPrato->Query()->RecordCount();
        // The typed name finds the row and Return takes it over.
        typeText(QStringLiteral("Banana com granola"));
        pressKey(Qt::Key_Return);
    });
    QTest::mouseClick(form->findChild<TBtnPesquisa *>(button), Qt::LeftButton);

    QCOMPARE(person.count, 1);
    QCOMPARE(person.title, QStringLiteral("Prato"));
    // The standard dishes and those of the current branch 0001.
    QCOMPARE(listed, countDishes(QStringLiteral("CDFILAUXPRAT IN ('P', '0001')")));
    QCOMPARE(edit(editName)->Text(), QStringLiteral("0030001"));
    QCOMPARE(nameBox(editName)->text(), QStringLiteral("Banana com granola"));
    // Waits, because the focus may come back only after further events once the list has closed.
    QTRY_VERIFY(edit(editName)->hasFocus());
    QCOMPARE(sink->texts, QStringList());
}

void tst_DishLookup::leavingTheEditChecksTheCode_data()
{
    QTest::addColumn<QString>("editName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name"); // shown when found
    QTest::addColumn<QString>("message");

    // A found dish has a name and no message, a refused one a message and no name; the blank code
    // has neither.
    QTest::newRow("standard dish, first edit") << "medPratoIni"
                                               << "0010001"
                                               << "Chocolate quente - dieta branda" << QString();
    QTest::newRow("standard dish, last edit") << "medPratoFin"
                                              << "0010001"
                                              << "Chocolate quente - dieta branda" << QString();
    QTest::newRow("dish of the current branch") << "medPratoIni"
                                                << "0030008"
                                                << "Salada de frutas" << QString();
    // This dish is stored, but under another branch, so it is refused like an unknown one.
    QTest::newRow("dish of another branch") << "medPratoFin"
                                            << "0020021" << QString() << dishUnknown;
    QTest::newRow("blank code is accepted") << "medPratoIni" << QString() << QString() << QString();
    QTest::newRow("unknown code, first edit") << "medPratoIni"
                                              << "9999999" << QString() << dishUnknown;
    QTest::newRow("unknown code, last edit") << "medPratoFin"
                                             << "9999999" << QString() << dishUnknown;
    // Unlike a group code, a short dish code is not filled up: "001" is looked up as typed and
    // must still read "001" after the message.
    QTest::newRow("partial code is not widened") << "medPratoFin"
                                                 << "001" << QString() << dishUnknown;
}

void tst_DishLookup::leavingTheEditChecksTheCode()
{
    QFETCH(QString, editName);
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(QString, message);
    TMaskEdit *dish = edit(editName);
    dish->setFocus();
    QTRY_VERIFY(dish->hasFocus());
    // Typing goes in at the cursor, so it is put at the first position of the mask.
    dish->home(false);

    QTest::keyClicks(dish, typed);
    // Makes sure that the mask took the whole code; a failure below then comes from the check and
    // not from the typing.
    QCOMPARE(dish->Text(), typed);
    // Tab moves the focus on and so sets off the check. The name and the message are compared
    // without waiting, so both must be there when keyClick() returns.
    QTest::keyClick(dish, Qt::Key_Tab);

    QCOMPARE(nameBox(editName)->text(), name);
    // Comparing the whole list also catches a message shown twice.
    QCOMPARE(sink->texts, message.isEmpty() ? QStringList() : QStringList { message });
    if (message.isEmpty()) {
        QVERIFY(!dish->hasFocus());
    } else {
        // The message comes first, then the focus returns to the edit.
        QVERIFY(!focusIsOn(dish, sink->focusAtMessage.at(0)));
        QTRY_VERIFY(dish->hasFocus());
        QCOMPARE(dish->Text(), typed);
    }
}

void tst_DishLookup::changeOfTheCodeClearsOnlyItsName_data()
{
    QTest::addColumn<QString>("editName");
    QTest::addColumn<QString>("otherName");
    QTest::newRow("first dish") << "medPratoIni"
                                << "medPratoFin";
    QTest::newRow("last dish") << "medPratoFin"
                               << "medPratoIni";
}

void tst_DishLookup::changeOfTheCodeClearsOnlyItsName()
{
    QFETCH(QString, editName);
    QFETCH(QString, otherName);
    for (const QString &each : { editName, otherName }) {
        edit(each)->SetText(QStringLiteral("0010001"));
        // Called directly, so both names are filled without moving the focus through the edits.
        form->Vd_Prato(edit(each));
        QCOMPARE(nameBox(each)->text(), QStringLiteral("Chocolate quente - dieta branda"));
    }

    TMaskEdit *changed = edit(editName);
    changed->setFocus();
    QTRY_VERIFY(changed->hasFocus());
    // With the cursor after the last digit, Backspace turns "0010001" into "001000".
    changed->end(false);
    QTest::keyClick(changed, Qt::Key_Backspace);

    QCOMPARE(changed->Text(), QStringLiteral("001000"));
    // The name goes with the change itself, while the edit still has the focus; the other dish
    // keeps its name.
    QCOMPARE(nameBox(editName)->text(), QString());
    QCOMPARE(nameBox(otherName)->text(), QStringLiteral("Chocolate quente - dieta branda"));
}

QTEST_MAIN(tst_DishLookup)
#include "tst_DishLookup.moc"
