// The group of branches on the real form: its lookup on the server's list,
// the change rule of the typed code and the check when the edit is left.

#include "platform/data/DatabaseUrl.h"
#include "platform/data/TClientDataSet.h"
#include "platform/rpc/ServerResult.h"
#include "platform/widgets/TMaskEdit.h"
#include "services/vrx/TBtnPesquisa.h"
#include "services/vrx/TButtonFlat.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/filters/FilterScreen.h"
#include "tests/filters/FocusRecordingSink.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using Access = PesqConsProdTestAccess;

namespace {

const QString groupUnknown = QStringLiteral("Grupo de filiais não cadastrado.");
// A text made up for the test; finding it in the sink proves that the server's own message reaches
// the user unchanged.
const QString serverFailure = QStringLiteral("Falha simulada no servidor.");

// Uses a real click, so the form reacts as it does to a user, near the left edge where the
// indicator is.
void clickRadio(QRadioButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

} // namespace

// Most tests talk to the real server; those that need an error, an empty answer or a count of the
// calls switch the form to the echo with useEcho(). The form is new for each row, but the database
// is shared by all of them.
class tst_GroupLookup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void blankCodeChecksNothing();
    void knownCodeIsBroughtToWidthAndNamed_data();
    void knownCodeIsBroughtToWidthAndNamed();
    void checkKeepsTheChoicesWhenTheCodeIsAlreadyAtWidth_data();
    void checkKeepsTheChoicesWhenTheCodeIsAlreadyAtWidth();
    void failedCheckIsReportedAndFocusesTheEditAgain_data();
    void failedCheckIsReportedAndFocusesTheEditAgain();
    void pickInTheLookupTakesTheGroupOver_data();
    void pickInTheLookupTakesTheGroupOver();
    void lookupWithoutGroupsShowsNoList_data();
    void lookupWithoutGroupsShowsNoList();
    void changeOfTheCodeResetsBranchesAndServices();

private:
    void typeGroupAndLeave(const QString &typed);
    void chooseBranchAndServiceLists();
    // True only if both radio buttons and both lists are as chooseBranchAndServiceLists() left
    // them. False may mean that just one of them changed, so a complete reset has to be checked
    // separately.
    bool choicesKept() const;

    FilterScreen screen;
    std::unique_ptr<FocusRecordingSink> sink;
    TfrmPesqConsProd *form = nullptr;
};

void tst_GroupLookup::initTestCase()
{
    // Comes first because it makes the private copy of the database that the groups below are
    // added to.
    QVERIFY2(screen.start(), qPrintable(screen.failure()));
    // Groups whose codes are not ten digits: letters, a short number stored
    // without zeros, letters stored with trailing blanks.
    const QString connection = QStringLiteral("group-shapes");
    {
        // The inner block destroys the query and the database handle before removeDatabase(),
        // which requires that nothing uses the connection any more.
        QSqlDatabase db
            = DatabaseUrl::parse(QStringLiteral("sqlite:") + screen.fixture.databaseFile())
                  .open(connection);
        QSqlQuery insert(db);
        QVERIFY(insert.prepare(
            QStringLiteral("INSERT INTO GRUPFILI (CDGRUPFILI, NMGRUPFILI) VALUES (?, ?)")));
        // "NORTE" is stored with five blanks, ten characters in all; "55" is stored without the
        // zeros that the form would put in front of it.
        const QList<QStringList> groups { { "SUL", "Grupo de letras" },
            { "55", "Grupo de número curto" }, { "NORTE     ", "Grupo com brancos" } };
        for (const QStringList &group : groups) {
            // Values are bound by position; after each exec() the binding starts again at the
            // first placeholder, so one prepared statement serves all the groups.
            insert.addBindValue(group.at(0));
            insert.addBindValue(group.at(1));
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

void tst_GroupLookup::init()
{
    // Installed before the form is opened, so messages of its first activation are recorded too.
    sink = std::make_unique<FocusRecordingSink>();
    form = screen.open();
    QVERIFY(form);
}

void tst_GroupLookup::cleanup()
{
    // The form goes while the sink still stands in for the message display; the sink's destructor
    // then puts the previous one back.
    screen.close();
    form = nullptr;
    sink.reset();
}

// Types into the edit of a newly opened form, which is empty, and leaves it with Tab. That sets
// off the check, whose result the callers compare without waiting. A failed wait for the focus
// ends only this helper, not the test that called it.
void tst_GroupLookup::typeGroupAndLeave(const QString &typed)
{
    form->medCdGrupo->setFocus();
    QTRY_VERIFY(form->medCdGrupo->hasFocus());
    QTest::keyClicks(form->medCdGrupo, typed);
    QTest::keyClick(form->medCdGrupo, Qt::Key_Tab);
}

void tst_GroupLookup::chooseBranchAndServiceLists()
{
    // The radio button is clicked before its list is filled, so nothing that the click sets off
    // can undo the list.
    clickRadio(form->rbtListaFili);
    // The codes are framed by underscores: this list holds the branches 0001 and 0002.
    Access::stListaFili(*form) = QStringLiteral("_0001_0002_");
    clickRadio(form->rbtListaServ);
    Access::stListaServ(*form) = QStringLiteral("_0001ALM_");
    QVERIFY(form->rbtListaFili->isChecked() && form->rbtListaServ->isChecked());
}

bool tst_GroupLookup::choicesKept() const
{
    return form->rbtListaFili->isChecked() && form->rbtListaServ->isChecked()
        && Access::stListaFili(*form) == QLatin1String("_0001_0002_")
        && Access::stListaServ(*form) == QLatin1String("_0001ALM_");
}

void tst_GroupLookup::blankCodeChecksNothing()
{
    // The echo records the calls that reach it, which makes it possible to show that a blank code
    // asks the server nothing.
    QVERIFY(screen.useEcho());
    typeGroupAndLeave(QStringLiteral("  "));

    QVERIFY(!form->medCdGrupo->hasFocus());
    // The blanks stay as typed: they are neither removed nor filled up with zeros.
    QCOMPARE(form->medCdGrupo->Text(), QStringLiteral("  "));
    QCOMPARE(form->edtNmGrupo->text(), QString());
    QCOMPARE(screen.echo->take().size(), 0);
    QCOMPARE(sink->texts, QStringList());
}

void tst_GroupLookup::knownCodeIsBroughtToWidthAndNamed_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    // `code` is what the edit must show after the check. A number is filled up to ten digits, but
    // a group stored in another form wins: the edit then takes the stored code.
    QTest::newRow("short number gets leading zeros") << "1"
                                                     << "0000000001"
                                                     << "Regional Sul";
    QTest::newRow("blanks around a number are dropped") << " 7 "
                                                        << "0000000007"
                                                        << "Segmento Indústria";
    QTest::newRow("full width is kept") << "0000000010"
                                        << "0000000010"
                                        << "Contratos em implantação";
    QTest::newRow("letters are taken as they are stored") << "SUL"
                                                          << "SUL"
                                                          << "Grupo de letras";
    QTest::newRow("short number stored without zeros") << "55"
                                                       << "55"
                                                       << "Grupo de número curto";
    // The zeros typed don't matter in the comparison: "0055" finds the group stored as "55", and
    // the edit changes to that shorter form.
    QTest::newRow("zeros typed before a short stored number") << "0055"
                                                              << "55"
                                                              << "Grupo de número curto";
    // Found although the blanks were not typed; the edit then holds the stored code with its five
    // blanks.
    QTest::newRow("letters stored with blanks after them") << "NORTE"
                                                           << "NORTE     "
                                                           << "Grupo com brancos";
}

void tst_GroupLookup::knownCodeIsBroughtToWidthAndNamed()
{
    QFETCH(QString, typed);
    QFETCH(QString, code);
    QFETCH(QString, name);

    typeGroupAndLeave(typed);

    QCOMPARE(form->medCdGrupo->Text(), code);
    QCOMPARE(form->edtNmGrupo->text(), name);
    // An accepted code lets the focus go on to the next control.
    QVERIFY(!form->medCdGrupo->hasFocus());
    QCOMPARE(sink->texts, QStringList());
}

void tst_GroupLookup::checkKeepsTheChoicesWhenTheCodeIsAlreadyAtWidth_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("kept");
    // Both rows end with the same code and name; they differ only in whether the check had to
    // rewrite the text.
    QTest::newRow("code at width: no change, choices kept") << "0000000002" << true;
    QTest::newRow("widened code is a change: choices reset") << "2" << false;
}

void tst_GroupLookup::checkKeepsTheChoicesWhenTheCodeIsAlreadyAtWidth()
{
    QFETCH(QString, typed);
    QFETCH(bool, kept);
    // Set before the choices are made, because a change of the code resets them.
    form->medCdGrupo->SetText(typed);
    chooseBranchAndServiceLists();

    // Called directly, so the result does not depend on a move of the focus.
    form->Vd_GrupFili();

    QCOMPARE(form->medCdGrupo->Text(), QStringLiteral("0000000002"));
    QCOMPARE(form->edtNmGrupo->text(), QStringLiteral("Regional Sudeste"));
    // "0000000002" is left as it is and the choices stay; "2" becomes "0000000002", which counts
    // as a change of the code and resets them.
    QCOMPARE(choicesKept(), kept);
    if (!kept) {
        // Reset means more than different: both options for all are chosen again and both lists
        // are empty.
        QVERIFY(form->rbtTodosFili->isChecked() && form->rbtTodosServ->isChecked());
        QCOMPARE(Access::stListaFili(*form), QString());
        QCOMPARE(Access::stListaServ(*form), QString());
    }
}

void tst_GroupLookup::failedCheckIsReportedAndFocusesTheEditAgain_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("serverFails");
    QTest::addColumn<QString>("keptText");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown number") << "99" << false << "0000000099" << groupUnknown;
    QTest::newRow("letters are padded with blanks")
        << "abc" << false << "abc       " << groupUnknown;
    // Without the groups the code is still brought to the key's width.
    QTest::newRow("error reported by the server") << "2" << true << "0000000002" << serverFailure;
    QTest::newRow("letters, error reported by the server")
        << "abc" << true << "abc       " << serverFailure;
}

void tst_GroupLookup::failedCheckIsReportedAndFocusesTheEditAgain()
{
    QFETCH(QString, typed);
    QFETCH(bool, serverFails);
    QFETCH(QString, keptText);
    QFETCH(QString, message);
    if (serverFails) {
        QVERIFY(screen.useEcho());
        // Queued before the edit is left, since the check asks for the groups at that moment.
        screen.echo->answer(QStringLiteral("GetGrupFili"), rpc::ServerResult::error(serverFailure));
    }

    typeGroupAndLeave(typed);

    // The message is the only one: a failed call is not reported a second time as an unknown
    // group.
    QCOMPARE(sink->texts, QStringList { message });
    // The message comes first, then the focus returns to the edit.
    QVERIFY(!focusIsOn(form->medCdGrupo, sink->focusAtMessage.at(0)));
    // The focus may return only after further events, so this waits, unlike the comparison of the
    // message.
    QTRY_VERIFY(form->medCdGrupo->hasFocus());
    QCOMPARE(form->medCdGrupo->Text(), keptText);
    QCOMPARE(form->edtNmGrupo->text(), QString());
}

void tst_GroupLookup::pickInTheLookupTakesTheGroupOver_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("kept");
    // The pick is "0000000002" in both rows; only the code that was there before decides whether
    // it is a change.
    QTest::newRow("another group resets branches and services") << "0000000001" << false;
    QTest::newRow("the typed group keeps them") << "0000000002" << true;
}

void tst_GroupLookup::pickInTheLookupTakesTheGroupOver()
{
    QFETCH(QString, typed);
    QFETCH(bool, kept);
    // The code comes before the choices, or setting it would reset them.
    form->medCdGrupo->SetText(typed);
    chooseBranchAndServiceLists();

    // Set up before the click, which returns only when the list has closed. "Sudeste" finds
    // "Regional Sudeste", so the text need not be the beginning of the name.
    ModalAnswer person([](QWidget *) {
        typeText(QStringLiteral("Sudeste"));
        pressKey(Qt::Key_Return);
    });
    QTest::mouseClick(form->btpGrupo, Qt::LeftButton);

    QCOMPARE(person.count, 1);
    QCOMPARE(person.title, QStringLiteral("Filial"));
    QCOMPARE(form->medCdGrupo->Text(), QStringLiteral("0000000002"));
    QCOMPARE(form->edtNmGrupo->text(), QStringLiteral("Regional Sudeste"));
    QCOMPARE(choicesKept(), kept);
    // Checked besides choicesKept(), so that a partial reset fails: either both lists remain
    // chosen or both return to all.
    QCOMPARE(form->rbtTodosFili->isChecked(), !kept);
    QCOMPARE(form->rbtTodosServ->isChecked(), !kept);
    QTRY_VERIFY(form->medCdGrupo->hasFocus());
    QCOMPARE(sink->texts, QStringList());
}

void tst_GroupLookup::lookupWithoutGroupsShowsNoList_data()
{
    QTest::addColumn<bool>("serverFails");
    QTest::addColumn<QString>("message");
    // An empty answer and an error both keep the list from opening, but each has its own message.
    QTest::newRow("no group on the server")
        << false << QStringLiteral("Não há agrupamento de filiais cadastrado.");
    QTest::newRow("error reported by the server") << true << serverFailure;
}

void tst_GroupLookup::lookupWithoutGroupsShowsNoList()
{
    QFETCH(bool, serverFails);
    QFETCH(QString, message);
    QVERIFY(screen.useEcho()); // answers GetGrupFili with an empty packet unless told
    if (serverFails)
        screen.echo->answer(QStringLiteral("GetGrupFili"), rpc::ServerResult::error(serverFailure));

    // No list is expected. Should one open, Escape closes it, so the test fails on the count below
    // instead of waiting for a user.
    ModalAnswer person([](QWidget *) { pressKey(Qt::Key_Escape); });
    QTest::mouseClick(form->btpGrupo, Qt::LeftButton);

    QCOMPARE(person.count, 0);
    QCOMPARE(sink->texts, QStringList { message });
    QCOMPARE(form->medCdGrupo->Text(), QString());
    // The click asks the server once; neither the empty answer nor the error leads to another
    // attempt.
    QCOMPARE(screen.echo->take().size(), 1);
}

void tst_GroupLookup::changeOfTheCodeResetsBranchesAndServices()
{
    form->medCdGrupo->SetText(QStringLiteral("0000000002"));
    // Fills in the name, so that its clearing further down can be seen.
    form->Vd_GrupFili();
    form->RemoteGetFiliGrup();
    // The branches of the group have to be loaded first, or the empty data set at the end would
    // prove nothing.
    QCOMPARE(form->cdsFiliGrup->RecordCount(), 3);
    chooseBranchAndServiceLists();
    // Both buttons must be enabled here for the later check that they are disabled to mean
    // something.
    QVERIFY(form->sbtFilial->isEnabled() && form->sbtServico->isEnabled());

    form->medCdGrupo->setFocus();
    QTRY_VERIFY(form->medCdGrupo->hasFocus());
    // Removes the final 2 and leaves nine zeros. The edit keeps the focus, so what follows comes
    // from the change of the text and not from the check on leaving.
    QTest::keyClick(form->medCdGrupo, Qt::Key_Backspace);

    QCOMPARE(form->medCdGrupo->Text(), QStringLiteral("000000000"));
    QCOMPARE(form->edtNmGrupo->text(), QString());
    QVERIFY(form->rbtTodosFili->isChecked());
    QVERIFY(form->rbtTodosServ->isChecked());
    QVERIFY(!form->sbtFilial->isEnabled());
    QVERIFY(!form->sbtServico->isEnabled());
    QCOMPARE(Access::stListaFili(*form), QString());
    QCOMPARE(Access::stListaServ(*form), QString());
    // The data set is emptied but stays open, so code that reads it after a change of the group
    // finds no records rather than a closed data set.
    QVERIFY(form->cdsFiliGrup->Active());
    QCOMPARE(form->cdsFiliGrup->RecordCount(), 0);
    // The shortened code matches no group, but while the user is still typing nothing is reported.
    QCOMPARE(sink->texts, QStringList());
}

QTEST_MAIN(tst_GroupLookup)
#include "tst_GroupLookup.moc"
