// The pickers and lookups on the real form as a planner uses them: the
// search that shows what it found, codes in their picture, the marked rows
// alone, and what the lists hold shown on the form.

#include "platform/data/TADOIBQuery.h"
#include "platform/data/TField.h"
#include "platform/data/TSqlQuery.h"
#include "platform/widgets/TMaskEdit.h"
#include "services/vrx/TBtnPesquisa.h"
#include "services/vrx/TButtonFlat.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/filters/FilterScreen.h"
#include "tests/filters/FocusRecordingSink.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QtTest>

using Access = PesqConsProdTestAccess;

namespace {

// Lower case without accents, as a person means a search: "Feijão" is "feijao".
QString plain(const QString &text)
{
    QString result;
    // Form D splits "ã" into "a" and a combining tilde. The tilde is a non-spacing mark and is
    // skipped, which leaves the bare letter to be put in lower case.
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            result += c.toLower();
    }
    return result;
}

// The shown cells of a column, as the table shows them.
QStringList column(const QTableView *table, int columnIndex)
{
    QStringList cells;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        cells << table->model()->index(row, columnIndex).data().toString();
    return cells;
}

// Finds a column by its heading, so the checks do not depend on the column order. Without a match
// the result is -1; cells read with that index come back empty and then fail the comparison with
// the code picture.
int columnNamed(const QTableView *table, const QString &label)
{
    for (int c = 0; c < table->model()->columnCount(); ++c) {
        if (table->model()->headerData(c, Qt::Horizontal).toString() == label)
            return c;
    }
    return -1;
}

// What a picker showed once a search was typed.
struct Seen
{
    QString focused;
    // The -1 start values cannot pass for a result: if the dialog handler never runs, the later
    // checks for more than zero rows and for current row 0 fail.
    int rows = -1;
    int currentRow = -1;
    bool currentSelected = false;
    QStringList codes;
    QStringList names;
    QString count;
};

} // namespace

// Each test clicks or types on a freshly opened form and answers the modal picker from a
// ModalAnswer handler. The handler runs while the click is still waiting for the dialog, so it
// stores what it saw in local variables, and the comparisons follow once the dialog is closed.
class tst_PickerSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void searchKeepsTheRowsItFoundAndSelectsTheFirst_data();
    void searchKeepsTheRowsItFoundAndSelectsTheFirst();
    void onlyMarkedRowsAndTheCounter();
    void dishLookupShowsCodesInTheirPicture();
    void formShowsWhatTheListsHold();
    void clickIntoAnEmptyMaskedEditStartsAtItsFirstPosition();

private:
    FilterScreen screen;
    std::unique_ptr<FocusRecordingSink> sink;
    TfrmPesqConsProd *form = nullptr;
};

void tst_PickerSearch::initTestCase()
{
    QVERIFY2(screen.start(), qPrintable(screen.failure()));
}

void tst_PickerSearch::init()
{
    sink = std::make_unique<FocusRecordingSink>();
    form = screen.open();
    QVERIFY(form);
    // Key presses and the focus widget depend on an active window, so the tests wait for it here.
    QVERIFY(QTest::qWaitForWindowActive(form->window()));
}

void tst_PickerSearch::cleanup()
{
    screen.close();
    form = nullptr;
    sink.reset();
}

void tst_PickerSearch::searchKeepsTheRowsItFoundAndSelectsTheFirst_data()
{
    // "typed" goes into the search box as a person writes it, while "words" are already in the
    // form plain() gives, with the dots of the code. Typing "preto feijão" must therefore find
    // rows holding both "feijao" and "preto", and "0802" rows holding "08.02".
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("words"); // every kept row holds each, code or name
    QTest::addColumn<bool>("byKey"); // opened with F6 instead of the button
    QTest::newRow("accents and case ignored") << "feijao" << QStringList { "feijao" } << false;
    QTest::newRow("words in any order")
        << "preto feijão" << QStringList { "feijao", "preto" } << true;
    QTest::newRow("code without the picture's dots") << "0802" << QStringList { "08.02" } << false;
    QTest::newRow("code with the picture's dots") << "08.02" << QStringList { "08.02" } << true;
}

void tst_PickerSearch::searchKeepsTheRowsItFoundAndSelectsTheFirst()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, words);
    QFETCH(bool, byKey);
    Seen seen;
    ModalAnswer person([&](QWidget *dialog) {
        // The focus is read before anything is typed, to show that the picker opens on its search
        // box by itself.
        seen.focused = QApplication::focusWidget()->objectName();
        typeText(typed);
        auto *table = dialog->findChild<QTableView *>(QStringLiteral("grdRegistros"));
        seen.rows = table->model()->rowCount();
        seen.currentRow = table->currentIndex().row();
        // Current and selected are separate states in a Qt view, so the row could be current
        // without being selected; both are recorded.
        seen.currentSelected = table->selectionModel()->isRowSelected(seen.currentRow, {});
        seen.codes = column(table, columnNamed(table, QStringLiteral("Código")));
        seen.names = column(table, columnNamed(table, QStringLiteral("Nome")));
        seen.count = dialog->findChild<QLabel *>(QStringLiteral("lblMarcados"))->text();
        pressKey(Qt::Key_Escape);
    });
    if (byKey) {
        // F6 is sent to the radio button of the product list, which is clicked first so that the
        // list is the active choice. The left offset keeps the click on the indicator.
        QTest::mouseClick(form->rbtListaProd, Qt::LeftButton, {}, QPoint(6, 8));
        QTest::keyClick(form->rbtListaProd, Qt::Key_F6);
    } else {
        QTest::mouseClick(form->sbtProduto, Qt::LeftButton);
    }

    QCOMPARE(person.count, 1);
    QCOMPARE(seen.focused, QStringLiteral("edtFiltro"));
    QVERIFY(seen.rows > 0);
    QCOMPARE(seen.currentRow, 0);
    QVERIFY(seen.currentSelected);
    const QRegularExpression picture(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d\\d$"));
    for (int row = 0; row < seen.rows; ++row) {
        QVERIFY2(picture.match(seen.codes.at(row)).hasMatch(), qPrintable(seen.codes.at(row)));
        const QString held = plain(seen.codes.at(row) + u' ' + seen.names.at(row));
        for (const QString &word : words)
            QVERIFY2(held.contains(word), qPrintable(held));
    }
    // Every row that holds the words is kept.
    int expected = 0;
    // The form's own product data set is walked as a second, independent count. Comparing it with
    // the rows shown catches a search that drops matches, which the loop above cannot notice.
    TDataSet *products = form->qryPesqProduto->Query();
    for (products->First(); !products->Eof(); products->Next()) {
        const QString code = form->qryPesqProdutoCDARVPROD->AsString();
        // The field holds the bare digits, so the dots are put in by hand: "0802001" becomes
        // "08.02.001", followed by a blank and the name.
        const QString held = plain(code.left(2) + u'.' + code.mid(2, 2) + u'.' + code.mid(4) + u' '
            + form->qryPesqProdutoNMPRODUTO->AsString());
        if (std::all_of(words.cbegin(), words.cend(),
                [&](const QString &word) { return held.contains(word); }))
            ++expected;
    }
    QCOMPARE(seen.rows, expected);
    const QString all = QString::number(products->RecordCount());
    // The total is written with a blank before its last three digits, so 1946 reads "1 946" and
    // 946 stays as it is. This one split is enough below a million.
    QCOMPARE(seen.count,
        QStringLiteral("0 marcados · %1 de %2 exibidos")
            .arg(seen.rows)
            .arg(all.size() > 3 ? all.left(all.size() - 3) + u' ' + all.right(3) : all));
}

// Keys go where the focus is, the search box: a blank after a word is typed,
// one after an arrow key marks the current row.
void tst_PickerSearch::onlyMarkedRowsAndTheCounter()
{
    QString searched;
    int markedAfterTyping = -1;
    QString count;
    int shown = -1;
    ModalAnswer person([&](QWidget *dialog) {
        auto *table = dialog->findChild<QTableView *>(QStringLiteral("grdRegistros"));
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("lblMarcados"));
        // The last blank belongs to the test: it has to land in the search text and must not mark
        // the row that the search made current.
        typeText(QStringLiteral("feijao preto "));
        searched = dialog->findChild<QLineEdit *>(QStringLiteral("edtFiltro"))->text();
        markedAfterTyping = label->text().section(u' ', 0, 0).toInt();
        // Down and Up return to the row they started from, but they turn the next blank into a
        // mark instead of a typed character.
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Up);
        for (int i = 0; i < 3; ++i) {
            pressKey(Qt::Key_Space);
            pressKey(Qt::Key_Down);
        }
        // Emptying the search matters here: the three rows shown afterwards come from the check
        // box alone, not from the words typed before. It also shows that marks outlive a change of
        // the search.
        pressKey(Qt::Key_A, Qt::ControlModifier);
        pressKey(Qt::Key_Backspace);
        auto *only = dialog->findChild<QCheckBox *>(QStringLiteral("chkSoMarcados"));
        QTest::mouseClick(only, Qt::LeftButton, {}, QPoint(6, only->height() / 2));
        shown = table->model()->rowCount();
        count = label->text();
        pressKey(Qt::Key_Return);
    });
    QTest::mouseClick(form->sbtProduto, Qt::LeftButton);

    QCOMPARE(person.count, 1);
    QCOMPARE(searched, QStringLiteral("feijao preto "));
    QCOMPARE(markedAfterTyping, 0);
    QCOMPARE(shown, 3);
    QCOMPARE(count, QStringLiteral("3 marcados · 3 de 1 946 exibidos"));
    // The selection still carries the keys, not the codes shown.
    QCOMPARE(Access::stListaProd(*form).count(u'_'), 4);
    QVERIFY(!Access::stListaProd(*form).contains(u'.'));
}

void tst_PickerSearch::dishLookupShowsCodesInTheirPicture()
{
    QStringList codes;
    ModalAnswer person([&](QWidget *dialog) {
        auto *table = dialog->findChild<QTableView *>(QStringLiteral("grdRegistros"));
        // The code is typed without its dot, yet the single row left must show "003.0001". After
        // Return the form's field again gives the bare digits through Text(), and the name field
        // beside it is filled.
        typeText(QStringLiteral("0030001"));
        codes = column(table, 0);
        pressKey(Qt::Key_Return);
    });
    QTest::mouseClick(form->BtnPratoIni, Qt::LeftButton);

    QCOMPARE(person.count, 1);
    QCOMPARE(codes, QStringList { QStringLiteral("003.0001") });
    QCOMPARE(form->medPratoIni->Text(), QStringLiteral("0030001"));
    QCOMPARE(form->edtNmPratoIni->text(), QStringLiteral("Banana com granola"));
}

void tst_PickerSearch::formShowsWhatTheListsHold()
{
    QTest::mouseClick(form->rbtListaFili, Qt::LeftButton, {}, QPoint(6, 8));
    QCOMPARE(form->lblResumoFili->text(), QStringLiteral("nenhuma"));
    {
        ModalAnswer branches([](QWidget *dialog) {
            QTest::mouseClick(
                dialog->findChild<QWidget *>(QStringLiteral("btnMarcarTodos")), Qt::LeftButton);
            pressKey(Qt::Key_Return);
        });
        QTest::mouseClick(form->sbtFilial, Qt::LeftButton);
        QCOMPARE(branches.count, 1);
    }
    // One separator more than codes: "_0001_0002_" has three and holds two branches. The check for
    // more than one that follows makes sure the plural summary is the one compared.
    const int held = int(Access::stListaFili(*form).count(u'_')) - 1;
    QVERIFY(held > 1);
    QCOMPARE(form->lblResumoFili->text(), QStringLiteral("%1 filiais").arg(held));

    QStringList names;
    ModalAnswer products([&](QWidget *dialog) {
        auto *table = dialog->findChild<QTableView *>(QStringLiteral("grdRegistros"));
        typeText(QStringLiteral("feijao preto"));
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Up);
        // Four products are marked because the summary names just the first three and ends in "…";
        // with three, the cut would not be seen.
        for (int i = 0; i < 4; ++i) {
            pressKey(Qt::Key_Space);
            // The name is read after the mark and before Down moves on, so the names are gathered
            // in the order of marking, which the summary is expected to follow.
            names << table->currentIndex().siblingAtColumn(2).data().toString();
            pressKey(Qt::Key_Down);
        }
        pressKey(Qt::Key_Return);
    });
    QTest::mouseClick(form->sbtProduto, Qt::LeftButton);
    QCOMPARE(products.count, 1);
    const QString summary = QStringLiteral("4 produtos: %1…").arg(names.mid(0, 3).join(", "));
    QCOMPARE(form->rbtListaProd->toolTip(), summary);
    // The button keeps its own hint as the first line and gets the summary below it. Choosing all
    // products further down must take that second line away again.
    QCOMPARE(form->sbtProduto->toolTip(), QStringLiteral("Pesquisar\n") + summary);

    QTest::mouseClick(form->rbtTodosProd, Qt::LeftButton, {}, QPoint(6, 8));
    QCOMPARE(form->rbtListaProd->toolTip(), QString());
    QCOMPARE(form->sbtProduto->toolTip(), QStringLiteral("Pesquisar"));
    QCOMPARE(sink->texts, QStringList());
}

void tst_PickerSearch::clickIntoAnEmptyMaskedEditStartsAtItsFirstPosition()
{
    TMaskEdit *dish = form->medPratoFin;
    // The click lands near the right edge on purpose. In an empty field the cursor must still go
    // to position 0, so that the digits typed next fill the mask from its start.
    QTest::mouseClick(dish, Qt::LeftButton, {}, QPoint(dish->width() - 20, dish->height() / 2));
    QTRY_VERIFY(dish->hasFocus());
    QCOMPARE(dish->cursorPosition(), 0);

    QTest::keyClicks(dish, QStringLiteral("0010001"));
    // Text() gives the seven digits without the mask's dot, while displayText() shows "001.0001".
    QCOMPARE(dish->Text(), QStringLiteral("0010001"));
    QCOMPARE(dish->displayText(), QStringLiteral("001.0001"));
}

QTEST_MAIN(tst_PickerSearch)
#include "tst_PickerSearch.moc"
