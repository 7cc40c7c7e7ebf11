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
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTreeView>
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

// A product that the tree shows: its code and name as shown, and the names
// of the groups above it.
struct TreeLeaf
{
    QString code;
    QString name;
    QString above;
};

// The leaves the product tree shows, in order.
QList<TreeLeaf> shownLeaves(
    const QAbstractItemModel *model, const QModelIndex &parent = {}, const QString &above = {})
{
    QList<TreeLeaf> leaves;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        const QString name = index.siblingAtColumn(1).data().toString();
        if (index.flags() & Qt::ItemNeverHasChildren)
            leaves.append({ index.data().toString(), name, above });
        else
            leaves += shownLeaves(model, index, above + u' ' + name);
    }
    return leaves;
}

QTreeView *productTree(QWidget *dialog)
{
    return dialog->findChild<QTreeView *>(QStringLiteral("trvRegistros"));
}

// What a picker showed once a search was typed.
struct Seen
{
    QString focused;
    bool currentSelected = false;
    QList<TreeLeaf> leaves;
    QString count;
};

} // namespace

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
    void pastedCodesAreMarkedAndTheUnknownListed();
    void lookupKeyOnItsEditOpensIt_data();
    void lookupKeyOnItsEditOpensIt();
    void pastedBranchCodesInTheFlatPicker();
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
    QTest::addColumn<QString>("typed");
    // Every product kept starts with each code word or holds each other word
    // in its name or its groups' names.
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("byKey"); // opened with F6 instead of the button
    QTest::newRow("accents and case ignored") << "feijao" << QStringList { "feijao" } << false;
    QTest::newRow("words in any order")
        << "preto feijão" << QStringList { "feijao", "preto" } << true;
    QTest::newRow("code without the picture's dots") << "0802" << QStringList { "08.02" } << false;
    QTest::newRow("code with the picture's dots") << "08.02" << QStringList { "08.02" } << true;
    QTest::newRow("a subgroup's code, nothing where it is inside")
        << "01.01" << QStringList { "01.01" } << false;
    QTest::newRow("a group's name keeps its products")
        << "bovin" << QStringList { "bovin" } << false;
    QTest::newRow("a group's code and a name")
        << "08 preto" << QStringList { "08", "preto" } << true;
}

void tst_PickerSearch::searchKeepsTheRowsItFoundAndSelectsTheFirst()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, words);
    QFETCH(bool, byKey);
    Seen seen;
    ModalAnswer person([&](QWidget *dialog) {
        seen.focused = QApplication::focusWidget()->objectName();
        typeText(typed);
        QTreeView *tree = productTree(dialog);
        seen.currentSelected = tree->selectionModel()->isSelected(tree->currentIndex());
        seen.leaves = shownLeaves(tree->model());
        seen.count = dialog->findChild<QLabel *>(QStringLiteral("lblMarcados"))->text();
        pressKey(Qt::Key_Escape);
    });
    if (byKey) {
        QTest::mouseClick(form->rbtListaProd, Qt::LeftButton, {}, QPoint(6, 8));
        QTest::keyClick(form->rbtListaProd, Qt::Key_F6);
    } else {
        QTest::mouseClick(form->sbtProduto, Qt::LeftButton);
    }

    QCOMPARE(person.count, 1);
    QCOMPARE(seen.focused, QStringLiteral("edtFiltro"));
    QVERIFY(!seen.leaves.isEmpty());
    QVERIFY(seen.currentSelected);
    const auto isCode = [](const QString &word) { return word.front().isDigit(); };
    const QRegularExpression picture(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d\\d$"));
    for (const TreeLeaf &leaf : std::as_const(seen.leaves)) {
        QVERIFY2(picture.match(leaf.code).hasMatch(), qPrintable(leaf.code));
        const QString held = plain(leaf.above + u' ' + leaf.name);
        for (const QString &word : words)
            QVERIFY2(isCode(word) ? leaf.code.startsWith(word) : held.contains(word),
                qPrintable(leaf.code + u' ' + held));
    }
    // Every product that meets the words is kept.
    QHash<QString, QString> groupNames;
    TDataSet *groups = form->qryGrupProduto->Query();
    for (groups->First(); !groups->Eof(); groups->Next())
        groupNames.insert(groups->Fields().at(0)->AsString(), groups->Fields().at(1)->AsString());
    int expected = 0;
    TDataSet *products = form->qryPesqProduto->Query();
    for (products->First(); !products->Eof(); products->Next()) {
        const QString code = form->qryPesqProdutoCDARVPROD->AsString();
        const QString shown = code.left(2) + u'.' + code.mid(2, 2) + u'.' + code.mid(4);
        const QString held = plain(groupNames.value(code.left(2)) + u' '
            + groupNames.value(code.left(4)) + u' ' + form->qryPesqProdutoNMPRODUTO->AsString());
        if (std::all_of(words.cbegin(), words.cend(), [&](const QString &word) {
                return isCode(word) ? shown.startsWith(word) : held.contains(word);
            }))
            ++expected;
    }
    QCOMPARE(int(seen.leaves.size()), expected);
    const QString all = QString::number(products->RecordCount());
    QCOMPARE(seen.count,
        QStringLiteral("0 marcados · %1 de %2 exibidos")
            .arg(expected)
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
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("lblMarcados"));
        typeText(QStringLiteral("feijao preto "));
        searched = dialog->findChild<QLineEdit *>(QStringLiteral("edtFiltro"))->text();
        markedAfterTyping = label->text().section(u' ', 0, 0).toInt();
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Up);
        for (int i = 0; i < 3; ++i) {
            pressKey(Qt::Key_Space);
            pressKey(Qt::Key_Down);
        }
        pressKey(Qt::Key_A, Qt::ControlModifier);
        pressKey(Qt::Key_Backspace);
        auto *only = dialog->findChild<QCheckBox *>(QStringLiteral("chkSoMarcados"));
        QTest::mouseClick(only, Qt::LeftButton, {}, QPoint(6, only->height() / 2));
        shown = int(shownLeaves(productTree(dialog)->model()).size());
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
    QCOMPARE(form->lblResumoProd->text(), QStringLiteral("nenhum")); // products start on "Lista"
    QCOMPARE(form->lblResumoServ->text(), QString());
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
    const int held = int(Access::stListaFili(*form).count(u'_')) - 1;
    QVERIFY(held > 1);
    QCOMPARE(form->lblResumoFili->text(), QStringLiteral("%1 filiais").arg(held));

    QStringList names;
    {
        ModalAnswer products([&](QWidget *dialog) {
            QTreeView *tree = productTree(dialog);
            typeText(QStringLiteral("feijao preto"));
            pressKey(Qt::Key_Down);
            pressKey(Qt::Key_Up);
            for (int i = 0; i < 4; ++i) {
                pressKey(Qt::Key_Space);
                names << tree->currentIndex().siblingAtColumn(1).data().toString();
                pressKey(Qt::Key_Down);
            }
            pressKey(Qt::Key_Return);
        });
        QTest::mouseClick(form->sbtProduto, Qt::LeftButton);
        QCOMPARE(products.count, 1);
    }
    const QString summary = QStringLiteral("4 produtos: %1…").arg(names.mid(0, 3).join(", "));
    QCOMPARE(form->rbtListaProd->toolTip(), summary);
    const QString hint = QStringLiteral("Pesquisar (F6 ou F9 em \"Lista\"): escolhe os produtos");
    QCOMPARE(form->sbtProduto->toolTip(), hint + u'\n' + summary);
    QCOMPARE(form->lblResumoProd->text(), QStringLiteral("4\nprodutos"));

    QTest::mouseClick(form->rbtTodosProd, Qt::LeftButton, {}, QPoint(6, 8));
    QCOMPARE(form->rbtListaProd->toolTip(), QString());
    QCOMPARE(form->sbtProduto->toolTip(), hint);
    QCOMPARE(form->lblResumoProd->text(), QString());

    QTest::mouseClick(form->rbtListaServ, Qt::LeftButton, {}, QPoint(6, 8));
    QCOMPARE(form->lblResumoServ->text(), QStringLiteral("nenhum"));
    ModalAnswer services([](QWidget *dialog) {
        QTest::mouseClick(
            dialog->findChild<QWidget *>(QStringLiteral("btnMarcarTodos")), Qt::LeftButton);
        pressKey(Qt::Key_Return);
    });
    QTest::mouseClick(form->sbtServico, Qt::LeftButton);
    QCOMPARE(services.count, 1);
    const int servicesHeld = int(Access::stListaServ(*form).count(u'_')) - 1;
    QVERIFY(servicesHeld > 1);
    QCOMPARE(form->lblResumoServ->text(), QStringLiteral("%1 serviços").arg(servicesHeld));
    QCOMPARE(sink->texts, QStringList());
}

void tst_PickerSearch::lookupKeyOnItsEditOpensIt_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("title");
    QTest::newRow("F9 on the group") << "medCdGrupo" << int(Qt::Key_F9) << "Filial";
    QTest::newRow("F6 on the group") << "medCdGrupo" << int(Qt::Key_F6) << "Filial";
    QTest::newRow("F9 on the first dish") << "medPratoIni" << int(Qt::Key_F9) << "Prato";
    QTest::newRow("F9 on the last dish") << "medPratoFin" << int(Qt::Key_F9) << "Prato";
}

void tst_PickerSearch::lookupKeyOnItsEditOpensIt()
{
    QFETCH(QString, edit);
    QFETCH(int, key);
    QFETCH(QString, title);
    auto *code = form->findChild<TMaskEdit *>(edit);
    code->setFocus();
    QTRY_VERIFY(code->hasFocus());
    ModalAnswer person([](QWidget *) { pressKey(Qt::Key_Escape); });
    QTest::keyClick(code, Qt::Key(key));
    QCOMPARE(person.count, 1);
    QCOMPARE(person.title, title);
    QVERIFY(screen.form); // Esc closed the lookup only
    QCOMPARE(sink->texts, QStringList());
}

// A buyer's list: codes as shown and as stored, a subgroup's code for all
// under it, an internal code; separated by lines, ";", "," and blanks.
void tst_PickerSearch::pastedCodesAreMarkedAndTheUnknownListed()
{
    QString internal;
    QString count;
    ModalAnswer person([&](QWidget *dialog) {
        TDataSet *rows = form->qryPesqProduto->Query();
        rows->Last();
        internal = form->qryPesqProdutoCDPRODUTO->AsString();
        QApplication::clipboard()->setText(
            QStringLiteral("01.01.001\n0101002; 01.02, XYZ 99.99.999\r\n%1\n").arg(internal));
        pressKey(Qt::Key_V, Qt::ControlModifier);
        count = dialog->findChild<QLabel *>(QStringLiteral("lblMarcados"))->text();
        QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("edtFiltro"))->text(), QString());
        pressKey(Qt::Key_Return);
    });
    QTest::mouseClick(form->sbtProduto, Qt::LeftButton);

    QCOMPARE(person.count, 1);
    QCOMPARE(sink->texts, QStringList { "Códigos não encontrados (2): XYZ, 99.99.999." });
    QString expected = QStringLiteral("_");
    int marked = 0;
    TDataSet *rows = form->qryPesqProduto->Query();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString code = form->qryPesqProdutoCDARVPROD->AsString();
        const QString key = form->qryPesqProdutoCDPRODUTO->AsString();
        if (code == QLatin1String("0101001") || code == QLatin1String("0101002")
            || code.startsWith(QLatin1String("0102")) || key == internal) {
            expected += key + u'_';
            ++marked;
        }
    }
    QVERIFY(marked > 4);
    QCOMPARE(Access::stListaProd(*form), expected);
    QVERIFY(count.startsWith(QStringLiteral("%1 marcados").arg(marked)));
}

void tst_PickerSearch::pastedBranchCodesInTheFlatPicker()
{
    QTest::mouseClick(form->rbtListaFili, Qt::LeftButton, {}, QPoint(6, 8));
    ModalAnswer person([](QWidget *) {
        QApplication::clipboard()->setText(QStringLiteral("0003;0001 zzzz"));
        pressKey(Qt::Key_V, Qt::ControlModifier);
        pressKey(Qt::Key_Return);
    });
    QTest::mouseClick(form->sbtFilial, Qt::LeftButton);

    QCOMPARE(person.count, 1);
    QCOMPARE(Access::stListaFili(*form), QStringLiteral("_0001_0003_"));
    QCOMPARE(sink->texts, QStringList { "Código não encontrado: zzzz." });
    QCOMPARE(form->lblResumoFili->text(), QStringLiteral("2 filiais"));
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
