/*
 * Drives the report designer window the way a user would, through its cell tables, text boxes and
 * shortcut keys, and checks what comes back as a report definition. One stored report is loaded
 * once into a temporary SQLite database and serves as the reference; a fresh window is opened on
 * it before each test and destroyed after it. Most checks edit the widgets and then call
 * definition(), which rebuilds the definition from the pages and reports through its flag whether
 * the entries were valid.
 */
#include "platform/reports/ReportDesigner.h"
#include "platform/reports/ReportDesignerTable.h"
#include "platform/reports/ReportStore.h"
#include "tests/reports/ReportFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
const QString code = QStringLiteral("KRD063");
const QString byProduct = QStringLiteral("Consumo planejado por produto");
// Positions of the cells in a row of the columns table, passed as the column index to setText,
// setChoice and text. The order must match the table's own, or a test would write into the wrong
// cell.
enum { ColField, ColCaption, ColWidth, ColAlign, ColFormat, ColTotal };
} // namespace

class tst_ReportDesigner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pagesHoldTheDefinitionUnchanged();
    void editedCellsReachTheDefinition();
    void wrongWidthIsReportedAndFocused();
    void saveStoresNewVersionUnderTheName();
    void keysInsertRowsAndPreview();
    void escapeWithUnsavedChangesWarnsFirst();
    void keysPlaceFiltersBandAndSetGroupFurniture();

private:
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    // The reference that edited definitions are compared with. It is loaded once for the whole
    // run, so a test must not change it.
    ReportDefinition m_def;
    std::unique_ptr<ReportDesigner> m_designer;
};

void tst_ReportDesigner::initTestCase()
{
    m_db = ReportFixture::openSqlite(
        m_dir.filePath(QStringLiteral("designer.db")), QStringLiteral("designer"));
    ReportFixture::fill(m_db);
    m_def = ReportStore(m_db).load(code, byProduct);
    // A further query, whose first row texts reach as {EXTRA.FIELD}.
    m_def.queries.append(
        ReportQuery { QStringLiteral("extra"), QStringLiteral("SELECT 1 AS UM"), {} });
}

// Waits until the window is exposed, because the tests that follow send keys and check focus and
// visibility, which need a window really on screen.
void tst_ReportDesigner::init()
{
    m_designer = std::make_unique<ReportDesigner>(code, byProduct, m_def, m_db);
    m_designer->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_designer.get()));
}

void tst_ReportDesigner::cleanup()
{
    m_designer.reset();
}

// Nothing is edited here, so reading the pages back must give the same definition. Comparing the
// JSON covers every serialized property at once, and as strings a mismatch is printed readably.
void tst_ReportDesigner::pagesHoldTheDefinitionUnchanged()
{
    bool ok = false;
    const ReportDefinition shown = m_designer->definition(&ok);
    QVERIFY(ok);
    QCOMPARE(QString::fromUtf8(shown.toJson()), QString::fromUtf8(m_def.toJson()));
    QCOMPARE(m_designer->columnsTable()->rowCount(), m_def.columns.size());
    QCOMPARE(m_designer->sqliteEdit()->toPlainText(), m_def.queries.first().sqlite);
}

void tst_ReportDesigner::editedCellsReachTheDefinition()
{
    ReportDesignerTable *columns = m_designer->columnsTable();
    columns->setText(1, ColCaption, QStringLiteral("Descrição"));
    // Typed with a decimal comma as in pt-BR; the definition must hold the number 70.5.
    columns->setText(1, ColWidth, QStringLiteral("70,5"));
    columns->setChoice(3, ColTotal, int(ReportTotal::Sum));
    m_designer->titleEdit()->setText(QStringLiteral("Consumo do mês"));
    // The SQL editor shows and edits the query of the current row, so row 1 is selected before the
    // text is set. The last check of this test, that query 0 kept its SQL, would fail if the text
    // went to the wrong query.
    m_designer->queriesTable()->table()->setCurrentCell(1, 0);
    m_designer->sqliteEdit()->setPlainText(QStringLiteral("SELECT 'x' AS ORDEM"));

    bool ok = false;
    const ReportDefinition def = m_designer->definition(&ok);
    QVERIFY(ok);
    QCOMPARE(def.title, QStringLiteral("Consumo do mês"));
    QCOMPARE(def.columns.at(1).caption, QStringLiteral("Descrição"));
    QCOMPARE(def.columns.at(1).width, 70.5);
    QCOMPARE(def.columns.at(3).total, ReportTotal::Sum);
    QCOMPARE(def.queries.at(1).sqlite, QStringLiteral("SELECT 'x' AS ORDEM"));
    QCOMPARE(def.queries.at(0).sqlite, m_def.queries.at(0).sqlite);
}

void tst_ReportDesigner::wrongWidthIsReportedAndFocused()
{
    m_designer->columnsTable()->setText(2, ColWidth, QStringLiteral("largo"));
    // Starts as true so that the check below proves definition() cleared it.
    bool ok = true;
    m_designer->definition(&ok);
    QVERIFY(!ok);
    // The message counts rows from 1, so table row 2 is reported as "Linha 3". The designer must
    // also bring the columns page to the front and make the faulty row current, and save() must
    // refuse while the entry stands.
    QCOMPARE(m_designer->statusText(),
        QStringLiteral("Linha 3, coluna \"Largura (mm)\": informe uma medida entre 0 e 2000."));
    QCOMPARE(m_designer->pages()->currentWidget(), m_designer->columnsTable());
    QCOMPARE(m_designer->columnsTable()->table()->currentRow(), 2);
    QVERIFY(!m_designer->save());
}

// Saving under a changed name adds a report beside the one opened. Both names are loaded again
// from the database, so the check does not rest on what the window says about itself.
void tst_ReportDesigner::saveStoresNewVersionUnderTheName()
{
    const QString name = QStringLiteral("Consumo por produto (cópia)");
    m_designer->nameEdit()->setText(name);
    m_designer->titleEdit()->setText(QStringLiteral("Cópia"));
    QVERIFY(m_designer->save());
    QVERIFY(m_designer->saved());
    QCOMPARE(m_designer->savedName(), name);
    // Compares the start of the message alone, leaving the version number that follows out of the
    // test.
    QVERIFY(m_designer->statusText().startsWith(
        QStringLiteral("Relatório \"Consumo por produto (cópia)\" salvo (versão ")));
    QCOMPARE(ReportStore(m_db).load(code, name).title, QStringLiteral("Cópia"));
    QCOMPARE(ReportStore(m_db).load(code, byProduct).title, byProduct); // the original is untouched
}

void tst_ReportDesigner::keysInsertRowsAndPreview()
{
    m_designer->pages()->setCurrentWidget(m_designer->columnsTable());
    QTableWidget *table = m_designer->columnsTable()->table();
    table->setCurrentCell(0, 0);
    table->setFocus();
    const int rows = table->rowCount();
    // The new row goes below the current one: with row 0 current it becomes row 1, takes the
    // selection and starts with a width of 30.
    QTest::keyClick(table, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(table->rowCount(), rows + 1);
    QCOMPARE(table->currentRow(), 1);
    QCOMPARE(m_designer->columnsTable()->text(1, ColWidth), QStringLiteral("30"));
    m_designer->columnsTable()->setText(1, ColField, QStringLiteral("SGUNIDADE"));

    ReportDefinition previewed;
    // The callback runs during the F8 key click, so the definition is already in previewed when
    // the next line reads it. It carries the unsaved row, which shows that the preview does not
    // need a save first.
    m_designer->PreviewRequested = [&](const ReportDefinition &def) { previewed = def; };
    QTest::keyClick(table, Qt::Key_F8);
    QCOMPARE(previewed.columns.size(), m_def.columns.size() + 1);
    QCOMPARE(previewed.columns.at(1).field, QStringLiteral("SGUNIDADE"));

    // Deletes the current row, still the inserted one, so the count returns to its starting value.
    QTest::keyClick(table, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(table->rowCount(), rows);
}

// The first Esc must keep the window open and explain the choice; the second, with no edit in
// between, closes it and drops the change.
void tst_ReportDesigner::escapeWithUnsavedChangesWarnsFirst()
{
    m_designer->titleEdit()->setText(QStringLiteral("Alterado"));
    QTest::keyClick(m_designer->titleEdit(), Qt::Key_Escape);
    QVERIFY(m_designer->isVisible());
    QCOMPARE(m_designer->statusText(),
        QStringLiteral("Há alterações não salvas: tecle Esc de novo para fechar sem salvar, ou "
                       "Ctrl+S para salvar."));
    QTest::keyClick(m_designer->titleEdit(), Qt::Key_Escape);
    QVERIFY(!m_designer->isVisible());
}

void tst_ReportDesigner::keysPlaceFiltersBandAndSetGroupFurniture()
{
    QComboBox *place = m_designer->filtersPlaceBox();
    QCOMPARE(place->currentText(), QStringLiteral("Na primeira página, após o título"));
    // Alt+F then Alt+L must leave the focus in the place box, so that it can be reached without
    // the mouse.
    QTest::keyClick(m_designer.get(), Qt::Key_F, Qt::AltModifier);
    QTest::keyClick(m_designer.get(), Qt::Key_L, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), place);
    // End picks the last entry of the box, the report's end.
    QTest::keyClick(place, Qt::Key_End);
    QCOMPARE(place->currentText(), QStringLiteral("No fim do relatório"));

    QTest::keyClick(m_designer.get(), Qt::Key_R, Qt::AltModifier);
    QTableWidget *groups = m_designer->groupsTable()->table();
    QVERIFY(m_designer->groupsTable()->checked(0, 5)); // repeated on a continuing page
    QVERIFY(m_designer->groupsTable()->checked(0, 6)); // kept with the next line
    groups->setFocus();
    // Space toggles the check box of the current cell, so cell (0, 6) must be current first. It
    // was checked above and ends unchecked, while column 5 stays as it was.
    groups->setCurrentCell(0, 6);
    QTest::keyClick(groups, Qt::Key_Space);

    bool ok = false;
    const ReportDefinition def = m_designer->definition(&ok);
    QVERIFY(ok);
    QVERIFY(def.filtersBand.shown);
    QCOMPARE(def.filtersBand.place, ReportFiltersPlace::ReportEnd);
    QVERIFY(def.groups.first().repeatHeader);
    QVERIFY(!def.groups.first().keepWithNext);
    QCOMPARE(def.columns.at(3).totalBy, QStringLiteral("SGUNIDADE"));

    // Home picks the first entry, which stands for no filters band at all: shown turns false.
    QTest::keyClick(place, Qt::Key_Home);
    QVERIFY(!m_designer->definition(&ok).filtersBand.shown);
}

// The widgets need a full QApplication. The moc output is included at the end because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(tst_ReportDesigner)
#include "tst_ReportDesigner.moc"
