#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "platform/widgets/ScreenFonts.h"
#include "services/vrx/PesquisaArvoreMsg.h"
#include "tests/common/DialogAnswerer.h"
#include "tests/common/RecordingSink.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTreeView>
#include <QtTest>
#include <memory>

// The tree picker on a small code tree of its own: codes with letters, a
// row without its middle level, a row without any upper row; as a person
// uses it with keys.
//
//   A     Alimentos         k1 A1001 Arroz   kg
//   A1    Secos             k2 A1002 Feijão  kg
//   B     Bebidas           k3 A2001 Sal     kg   (no A2: under A)
//                           k4 B001  Suco    L
//                           k5 Z001  Avulso  un   (no Z: at the top)
class tst_PesquisaArvoreMsg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { substituteScreenFonts(); }
    void init();
    void cleanup();

    void rowsStandUnderTheLongestCodeTheyStartWith();
    void markingARowMarksAllUnderItInDataSetOrder_data();
    void markingARowMarksAllUnderItInDataSetOrder();
    void cancelLeavesTheSelection();
    void pastedCodesMarkTheirRows();

private:
    QString pick(const std::function<void(QWidget *dialog)> &answer, QString selection = {});

    std::unique_ptr<QWidget> form;
    std::unique_ptr<RecordingSink> sink;
    TClientDataSet *products = nullptr;
    TClientDataSet *groups = nullptr;
    TDataSource *source = nullptr;
    bool confirmed = false;
};

void tst_PesquisaArvoreMsg::init()
{
    sink = std::make_unique<RecordingSink>();
    form = std::make_unique<QWidget>();
    products = new TClientDataSet(form.get());
    products->AddField(QStringLiteral("CDPRODUTO"), 10)->SetVisible(false);
    products->AddField(QStringLiteral("CDARVPROD"), 20)->SetDisplayLabel(QStringLiteral("Código"));
    products->AddField(QStringLiteral("NMPRODUTO"), 50)->SetDisplayLabel(QStringLiteral("Nome"));
    products->AddField(QStringLiteral("SGUNIDADE"), 3)->SetDisplayLabel(QStringLiteral("Unidade"));
    products->CreateDataSet();
    for (const QStringList &row : QList<QStringList> { { "k1", "A1001", "Arroz", "kg" },
             { "k2", "A1002", "Feijão", "kg" }, { "k3", "A2001", "Sal", "kg" },
             { "k4", "B001", "Suco", "L" }, { "k5", "Z001", "Avulso", "un" } })
        products->Append({ row.at(0), row.at(1), row.at(2), row.at(3) });
    groups = new TClientDataSet(form.get());
    groups->AddField(QStringLiteral("CDARVPROD"), 20);
    groups->AddField(QStringLiteral("NMPRODUTO"), 50);
    groups->CreateDataSet();
    for (const QStringList &row :
        QList<QStringList> { { "A", "Alimentos" }, { "A1", "Secos" }, { "B", "Bebidas" } })
        groups->Append({ row.at(0), row.at(1) });
    source = new TDataSource(form.get());
    source->SetDataSet(products);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void tst_PesquisaArvoreMsg::cleanup()
{
    form.reset();
    sink.reset();
}

QString tst_PesquisaArvoreMsg::pick(
    const std::function<void(QWidget *dialog)> &answer, QString selection)
{
    const ModalAnswer person(answer);
    confirmed = PesquisaArvoreMsg(source, QStringLiteral("CDPRODUTO"), QStringLiteral("CDARVPROD"),
        groups, QStringLiteral("Produto|Não há produto."), selection);
    return selection;
}

namespace {

// "code name" of each row the tree shows, indented by its depth.
QStringList shownRows(
    const QAbstractItemModel *model, const QModelIndex &parent = {}, const QString &indent = {})
{
    QStringList rows;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        rows << indent + index.data().toString() + u' ' + index.siblingAtColumn(1).data().toString()
                + u' ' + index.siblingAtColumn(2).data().toString();
        rows += shownRows(model, index, indent + QStringLiteral("  "));
    }
    return rows;
}

QTreeView *treeOf(QWidget *dialog)
{
    return dialog->findChild<QTreeView *>(QStringLiteral("trvRegistros"));
}

} // namespace

void tst_PesquisaArvoreMsg::rowsStandUnderTheLongestCodeTheyStartWith()
{
    QStringList all;
    QStringList searched;
    pick([&](QWidget *dialog) {
        all = shownRows(treeOf(dialog)->model());
        typeText(QStringLiteral("a1"));
        searched = shownRows(treeOf(dialog)->model());
        pressKey(Qt::Key_Escape);
    });
    QCOMPARE(all,
        QStringList({ "A Alimentos ", "  A1 Secos ", "    A1001 Arroz kg", "    A1002 Feijão kg",
            "  A2001 Sal kg", "B Bebidas ", "  B001 Suco L", "Z001 Avulso un" }));
    // A code with letters finds the codes that start with it, and the rows above.
    QCOMPARE(searched,
        QStringList(
            { "A Alimentos ", "  A1 Secos ", "    A1001 Arroz kg", "    A1002 Feijão kg" }));
    QVERIFY(!confirmed);
}

void tst_PesquisaArvoreMsg::markingARowMarksAllUnderItInDataSetOrder_data()
{
    QTest::addColumn<QString>("typed"); // the first row found is current
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("counter");
    QTest::newRow("a group") << "alimentos"
                             << "_k1_k2_k3_"
                             << "3 marcados · 3 de 5 exibidos";
    QTest::newRow("a subgroup, by name") << "secos"
                                         << "_k1_k2_"
                                         << "2 marcados · 2 de 5 exibidos";
    QTest::newRow("a product, by name without its accent") << "feijao"
                                                           << "_k2_"
                                                           << "1 marcados · 1 de 5 exibidos";
    QTest::newRow("a product at the top") << "Z0"
                                          << "_k5_"
                                          << "1 marcados · 1 de 5 exibidos";
}

void tst_PesquisaArvoreMsg::markingARowMarksAllUnderItInDataSetOrder()
{
    QFETCH(QString, typed);
    QFETCH(QString, selection);
    QFETCH(QString, counter);
    QString count;
    QString group;
    const QString picked = pick([&](QWidget *dialog) {
        typeText(typed);
        pressKey(Qt::Key_Tab); // into the rows, on the first found
        pressKey(Qt::Key_Space);
        count = dialog->findChild<QLabel *>(QStringLiteral("lblMarcados"))->text();
        group = treeOf(dialog)->model()->index(0, 1).data().toString();
        pressKey(Qt::Key_Return);
    });
    QVERIFY(confirmed);
    QCOMPARE(picked, selection);
    QCOMPARE(count, counter);
    if (typed == QLatin1String("alimentos"))
        QCOMPARE(group, QStringLiteral("Alimentos (3)"));
    if (typed == QLatin1String("secos"))
        QCOMPARE(group, QStringLiteral("Alimentos (2 de 3)"));
}

void tst_PesquisaArvoreMsg::cancelLeavesTheSelection()
{
    int marked = -1;
    const QString kept = pick(
        [&](QWidget *dialog) {
            marked = dialog->findChild<QLabel *>(QStringLiteral("lblMarcados"))
                         ->text()
                         .section(u' ', 0, 0)
                         .toInt();
            pressKey(Qt::Key_Space); // unmarks group A
            pressKey(Qt::Key_Escape);
        },
        QStringLiteral("T"));
    QVERIFY(!confirmed);
    QCOMPARE(marked, 5); // "T" marks every row
    QCOMPARE(kept, QStringLiteral("T"));
}

void tst_PesquisaArvoreMsg::pastedCodesMarkTheirRows()
{
    const QString picked = pick([](QWidget *) {
        QApplication::clipboard()->setText(QStringLiteral("a1, B001\nk3;nada Z9"));
        pressKey(Qt::Key_V, Qt::ControlModifier);
        pressKey(Qt::Key_Return);
    });
    QVERIFY(confirmed);
    QCOMPARE(picked, QStringLiteral("_k1_k2_k3_k4_"));
    QCOMPARE(sink->texts, QStringList { "Códigos não encontrados (2): nada, Z9." });
}

QTEST_MAIN(tst_PesquisaArvoreMsg)
#include "tst_PesquisaArvoreMsg.moc"
