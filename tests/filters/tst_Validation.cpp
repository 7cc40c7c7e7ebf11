// The whole-form validation of the output commands on the real form: the
// checks in their order, each fault with its message and its focus, only the
// first fault reported.

#include "platform/data/DatabaseUrl.h"
#include "platform/widgets/TMaskEdit.h"
#include "services/vrx/MensErro.h"
#include "services/vrx/TDateEditPlus.h"
#include "tests/filters/FilterScreen.h"
#include "tests/filters/FocusRecordingSink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using Access = PesqConsProdTestAccess;

namespace {

// Clicks near the left edge, at x = 6 and half the height. A radio button reacts only over its
// indicator and label, so the default point, the widget's centre, can miss both when the button is
// wider than its text.
void clickRadio(QRadioButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

} // namespace

// One FilterScreen serves the whole run, while init() and cleanup() open and close the form around
// each data row, so edits made for one row are not carried on by this class. The tests set up the
// filters, park the focus on the report list, call Vd_Campos() and then read the sink for the
// messages shown and the widget that had the focus at that moment. A refused form is seen as an
// EAbort, an accepted one as a plain return.
class tst_Validation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstFaultIsReportedWithItsFocus_data();
    void firstFaultIsReportedWithItsFocus();
    void validFiltersPass_data();
    void validFiltersPass();
    void dishOrderIsByteOrder_data();
    void dishOrderIsByteOrder();

private:
    void addDishes(const QStringList &codes);
    void apply(const QString &fault);
    void focusElsewhere();

    FilterScreen screen;
    std::unique_ptr<FocusRecordingSink> sink;
    // Comes from screen.open() and is never deleted here; it is usable only between init() and
    // cleanup().
    TfrmPesqConsProd *form = nullptr;
};

void tst_Validation::initTestCase()
{
    // A failure here returns before the inserts, and Qt Test then skips all the test functions.
    QVERIFY2(screen.start(), qPrintable(screen.failure()));
    // Standard dishes whose codes sort differently as numbers, as letters
    // without case and as bytes.
    addDishes({ "9", "10", "12", "123", "B", "a" });
}

// Writes through a connection of its own to the fixture's database file. The name is built from
// the code, for example "Prato de teste 9", so that dishOrderIsByteOrder() can tell from the name
// which dish was found.
void tst_Validation::addDishes(const QStringList &codes)
{
    const QString connection = QStringLiteral("validation-dishes");
    {
        // The inner scope ends the life of the query and the database handle before
        // removeDatabase(), which needs a connection that nothing refers to any more.
        QSqlDatabase db
            = DatabaseUrl::parse(QStringLiteral("sqlite:") + screen.fixture.databaseFile())
                  .open(connection);
        QSqlQuery insert(db);
        QVERIFY(insert.prepare(QStringLiteral(
            "INSERT INTO PRATO (CDPRATO, NMPRATO, CDFILAUXPRAT) VALUES (?, ?, 'P')")));
        // The statement is prepared once; after exec() the next addBindValue() starts again at the
        // first placeholder.
        for (const QString &code : codes) {
            insert.addBindValue(code);
            insert.addBindValue(QStringLiteral("Prato de teste ") + code);
            QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

void tst_Validation::init()
{
    // The sink is made before the form opens and released after it closes, so it covers the form's
    // whole life within a row.
    sink = std::make_unique<FocusRecordingSink>();
    form = screen.open();
    QVERIFY(form);
    // Products start on "Lista": a valid form has some picked.
    Access::stListaProd(*form) = QStringLiteral("_000001_");
}

void tst_Validation::cleanup()
{
    screen.close();
    form = nullptr;
    sink.reset();
}

// Turns a fault name from the data table into edits on the form. The faults combined in one row
// touch different controls, so they can be applied one after another without undoing each other.
void tst_Validation::apply(const QString &fault)
{
    if (fault == QLatin1String("unknown group")) {
        form->medCdGrupo->SetText(QStringLiteral("99"));
    } else if (fault == QLatin1String("invalid start date")) {
        // Entered as text because a QDate cannot hold 31 February as a valid date.
        form->depDataInic->SetText(QStringLiteral("31/02/2026"));
    } else if (fault == QLatin1String("invalid end date")) {
        form->depDataFina->SetText(QStringLiteral("31/02/2026"));
    } else if (fault == QLatin1String("branch list not picked")) {
        clickRadio(form->rbtListaFili);
    } else if (fault == QLatin1String("start date blank")) {
        form->depDataInic->SetText(QString());
    } else if (fault == QLatin1String("end date blank")) {
        form->depDataFina->SetText(QString());
    } else if (fault == QLatin1String("dates reversed")) {
        // One day apart, the smallest reversal that a comparison of dates can see.
        form->depDataInic->SetDate(QDate(2026, 3, 10));
        form->depDataFina->SetDate(QDate(2026, 3, 9));
    } else if (fault == QLatin1String("service list not picked")) {
        clickRadio(form->rbtListaServ);
    } else if (fault == QLatin1String("product list not picked")) {
        // Products already stand on the list option, so no click is needed: emptying the pick made
        // in init() is the fault.
        Access::stListaProd(*form).clear();
    } else if (fault == QLatin1String("unknown first dish")) {
        form->medPratoIni->SetText(QStringLiteral("9999999"));
    } else if (fault == QLatin1String("unknown last dish")) {
        form->medPratoFin->SetText(QStringLiteral("9999999"));
    } else if (fault == QLatin1String("only a last dish")) {
        // The first dish stays blank as the form opened, which is what makes this a fault; "only a
        // first dish" is the mirror case.
        form->medPratoFin->SetText(QStringLiteral("0010001"));
    } else if (fault == QLatin1String("only a first dish")) {
        form->medPratoIni->SetText(QStringLiteral("0010001"));
    } else if (fault == QLatin1String("dishes reversed")) {
        // Both codes have to exist in PRATO. The check for unknown dishes comes before the one for
        // their order, so an unknown code would bring "Prato não cadastrado." instead.
        form->medPratoIni->SetText(QStringLiteral("0020001"));
        form->medPratoFin->SetText(QStringLiteral("0010001"));
    } else if (fault == QLatin1String("no consumption kind")) {
        // All three boxes have to be cleared: the row "one consumption kind" shows that chkFixo
        // alone is enough to pass.
        form->chkCardapio->setChecked(false);
        form->chkPercapita->setChecked(false);
        form->chkFixo->setChecked(false);
    } else {
        // A misspelt fault name in the data table fails the row instead of testing a form without
        // that fault.
        QFAIL(qPrintable(QStringLiteral("unknown fault %1").arg(fault)));
    }
}

// The report list, which no check focuses.
void tst_Validation::focusElsewhere()
{
    // Called after the edits, since clicking a radio button can move the focus. It gives a known
    // starting point, from which a later move, or the lack of one, can be judged.
    form->cbbReportNames->setFocus();
    QTRY_VERIFY(form->cbbReportNames->hasFocus());
}

void tst_Validation::firstFaultIsReportedWithItsFocus_data()
{
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus"); // empty: the focus stays where it was
    QTest::addColumn<bool>("focusFirst"); // focused before the message is shown

    // Messages go through UTF-8 for their accents. The focus text has to be the control's object
    // name, because the test finds the control with findChild().
    const auto row = [](const char *name, const QStringList &faults, const char *message,
                         const char *focus, bool focusFirst) {
        QTest::newRow(name) << faults << QString::fromUtf8(message) << QString::fromLatin1(focus)
                            << focusFirst;
    };
    // The number at the start of a row name is the place of the check in the order; the two dates
    // share place 2 and the two unknown dishes place 9. Here focusFirst is false: the message
    // appears first and the focus moves to the group afterwards.
    row("1 unknown group", { "unknown group" }, "Grupo de filiais não cadastrado.", "medCdGrupo",
        false);
    row("2 invalid start date", { "invalid start date" }, "Data inválida.", "depDataInic", true);
    row("2 invalid end date", { "invalid end date" }, "Data inválida.", "depDataFina", true);
    row("3 branch list not picked", { "branch list not picked" }, "Filial deve ser informada.",
        "rbtListaFili", true);
    row("4 start date blank", { "start date blank" }, "Data inicial deve ser informada.",
        "depDataInic", true);
    row("5 end date blank", { "end date blank" }, "Data final deve ser informada.", "depDataFina",
        true);
    // With no control to focus, the focusFirst value is not read: the test returns before it gets
    // there.
    row("6 dates reversed", { "dates reversed" },
        "Data inicial deve ser menor ou igual a data final.", "", false);
    row("7 service list not picked", { "service list not picked" }, "Serviço deve ser informado.",
        "rbtListaServ", true);
    row("8 product list not picked", { "product list not picked" }, "Produto deve ser informado.",
        "rbtListaProd", true);
    row("9 unknown first dish", { "unknown first dish" }, "Prato não cadastrado.", "medPratoIni",
        false);
    row("9 unknown last dish", { "unknown last dish" }, "Prato não cadastrado.", "medPratoFin",
        false);
    row("10 only a last dish", { "only a last dish" }, "Prato inicial deve ser informado.",
        "medPratoIni", true);
    row("11 only a first dish", { "only a first dish" }, "Prato final deve ser informado.",
        "medPratoFin", true);
    row("12 dishes reversed", { "dishes reversed" },
        "Prato inicial deve ser menor ou igual ao prato final.", "medPratoIni", true);
    row("13 no consumption kind", { "no consumption kind" }, "Tipo de Consumo deve ser informado.",
        "", false);

    // In the combined rows the fault that must win is listed, and so applied, last. This shows
    // that the report follows the order of the checks and not that of the edits: with faults 13,
    // 12, 4 and 1 set in that order, only 1 is reported.
    row("group before everything else",
        { "no consumption kind", "dishes reversed", "start date blank", "unknown group" },
        "Grupo de filiais não cadastrado.", "medCdGrupo", false);
    row("branch list before the dates", { "start date blank", "branch list not picked" },
        "Filial deve ser informada.", "rbtListaFili", true);
    row("date order before the lists and dishes",
        { "product list not picked", "unknown last dish", "dates reversed" },
        "Data inicial deve ser menor ou igual a data final.", "", false);
    row("products before the dishes", { "only a first dish", "product list not picked" },
        "Produto deve ser informado.", "rbtListaProd", true);
    row("consumption kinds last", { "no consumption kind", "only a last dish" },
        "Prato inicial deve ser informado.", "medPratoIni", true);
}

void tst_Validation::firstFaultIsReportedWithItsFocus()
{
    QFETCH(QStringList, faults);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(bool, focusFirst);
    for (const QString &fault : faults)
        apply(fault);
    focusElsewhere();

    // A fault leaves Vd_Campos() by exception, so a command that calls it does not run on to its
    // output unless it catches EAbort.
    QVERIFY_THROWS_EXCEPTION(EAbort, form->Vd_Campos());

    // Comparing the whole list also proves that no second message followed, and ends the test
    // before at(0) if none was recorded.
    QCOMPARE(sink->texts, QStringList { message });
    QWidget *focusedAtMessage = sink->focusAtMessage.at(0);
    // The focus must be on the report list both while the message is shown and after the
    // exception.
    if (focus.isEmpty()) {
        QCOMPARE(focusedAtMessage, form->cbbReportNames);
        QVERIFY(form->cbbReportNames->hasFocus());
        return;
    }
    auto *control = form->findChild<QWidget *>(focus);
    QVERIFY(control);
    // This works in both directions: with focusFirst false, finding the focus already on the
    // control at the time of the message is a failure too.
    QCOMPARE(focusIsOn(control, focusedAtMessage), focusFirst);
    // Whatever the order, the focus has to end on the faulty control; the check is retried because
    // focus changes may need the event loop.
    QTRY_VERIFY(focusIsOn(control, QApplication::focusWidget()));
}

void tst_Validation::validFiltersPass_data()
{
    QTest::addColumn<QString>("filters");
    // "defaults" matches no branch in the test, so the form is validated just as init() leaves it.
    QTest::newRow("defaults with a product list") << "defaults";
    QTest::newRow("short group code") << "group";
    QTest::newRow("every list picked") << "lists";
    QTest::newRow("equal dishes") << "equal dishes";
    QTest::newRow("ascending dishes") << "ascending dishes";
    QTest::newRow("one consumption kind") << "one kind";
}

void tst_Validation::validFiltersPass()
{
    QFETCH(QString, filters);
    if (filters == QLatin1String("group")) {
        form->medCdGrupo->SetText(QStringLiteral("2"));
    } else if (filters == QLatin1String("lists")) {
        // These are the clicks of the faults "branch list not picked" and "service list not
        // picked", but with picks written into the form's private texts, so both checks have
        // something to accept.
        clickRadio(form->rbtListaFili);
        Access::stListaFili(*form) = QStringLiteral("_0001_");
        clickRadio(form->rbtListaServ);
        Access::stListaServ(*form) = QStringLiteral("_0001ALM_");
    } else if (filters == QLatin1String("equal dishes")) {
        // The boundary case: the order check refuses only a first dish greater than the last.
        form->medPratoIni->SetText(QStringLiteral("0010001"));
        form->medPratoFin->SetText(QStringLiteral("0010001"));
    } else if (filters == QLatin1String("ascending dishes")) {
        form->medPratoIni->SetText(QStringLiteral("0010001"));
        form->medPratoFin->SetText(QStringLiteral("0030008"));
    } else if (filters == QLatin1String("one kind")) {
        form->chkCardapio->setChecked(false);
        form->chkPercapita->setChecked(false);
    }
    focusElsewhere();

    // No exception is expected; an EAbort here would escape and fail the test.
    form->Vd_Campos();

    QCOMPARE(sink->texts, QStringList());
    QVERIFY(form->cbbReportNames->hasFocus());
    if (filters == QLatin1String("group")) {
        // The short code "2" has been filled up with zeros to ten digits and the group's name
        // found, so passing means more than the absence of a message.
        QCOMPARE(form->medCdGrupo->Text(), QStringLiteral("0000000002"));
        QCOMPARE(form->edtNmGrupo->text(), QStringLiteral("Regional Sudeste"));
    } else if (filters == QLatin1String("ascending dishes")) {
        QCOMPARE(form->edtNmPratoIni->text(), QStringLiteral("Chocolate quente - dieta branda"));
        QCOMPARE(form->edtNmPratoFin->text(), QStringLiteral("Salada de frutas"));
    }
}

// The codes are compared byte by byte from the left. "10" comes before "9" because '1' is 49 and
// '9' is 57; "B" comes before "a" because 'B' is 66 and 'a' is 97, though a comparison without
// case would reverse them. When one code runs out first, as "12" does against "123", it is the
// smaller.
void tst_Validation::dishOrderIsByteOrder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<bool>("passes");
    QTest::newRow("9 after 10: bytes, not numbers") << "9"
                                                    << "10" << false;
    QTest::newRow("10 before 9") << "10"
                                 << "9" << true;
    QTest::newRow("capital letters first") << "B"
                                           << "a" << true;
    QTest::newRow("small letters after capitals") << "a"
                                                  << "B" << false;
    QTest::newRow("a prefix is the smaller") << "12"
                                             << "123" << true;
    QTest::newRow("longer after its prefix") << "123"
                                             << "12" << false;
    QTest::newRow("equal codes") << "a"
                                 << "a" << true;
}

void tst_Validation::dishOrderIsByteOrder()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(bool, passes);
    // Codes outside the dish picture: a session without one.
    form->medPratoIni->SetEditMask(QString());
    // Both masks go before the texts are set, so that codes such as "9" or "B" are not shaped by a
    // picture.
    form->medPratoFin->SetEditMask(QString());
    form->medPratoIni->SetText(first);
    form->medPratoFin->SetText(last);

    bool aborted = false;
    // Catching the exception by hand lets one body serve both the passing and the refused rows.
    // Only EAbort counts as a refusal.
    try {
        form->Vd_Campos();
    } catch (const EAbort &) {
        aborted = true;
    }

    QCOMPARE(aborted, !passes);
    QCOMPARE(sink->texts,
        passes ? QStringList()
               : QStringList {
                   QStringLiteral("Prato inicial deve ser menor ou igual ao prato final.") });
    // Holds for refused rows too: the first dish is looked up, under the code exactly as typed,
    // even when the order is then rejected.
    QCOMPARE(form->edtNmPratoIni->text(), QStringLiteral("Prato de teste ") + first);
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here.
QTEST_MAIN(tst_Validation)
#include "tst_Validation.moc"
