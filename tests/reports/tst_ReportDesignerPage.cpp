#include "platform/reports/ReportDesigner.h"
#include "platform/reports/ReportDesignerFieldList.h"
#include "platform/reports/ReportDesignerPage.h"
#include "platform/reports/ReportDesignerPreview.h"
#include "platform/reports/ReportDesignerProperties.h"
#include "platform/reports/ReportDesignerStructure.h"
#include "platform/reports/ReportDesignerTable.h"
#include "platform/reports/ReportStore.h"
#include "platform/reports/TReportDesignerDialog.h"
#include "tests/common/PdfText.h"
#include "tests/reports/ReportFixture.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>
#include <memory>

namespace {

const QString code = QStringLiteral("KRD063");
const QString byBranchAndDish = QStringLiteral("Consumo planejado por filial e prato");

using Key = ReportDesignerPage::Key;
using Strip = ReportDesignerPage::Strip;
using BandKind = ReportDefinition::BandKind;

Key column(int index)
{
    return Key { Key::Role::Column, BandKind::Title, index };
}

Key item(BandKind band, int index)
{
    return Key { Key::Role::Item, band, index };
}

} // namespace

// The designer's page driven with the mouse and the keys, as a user does.
class tst_ReportDesignerPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bandsAreStripsInPrintOrder();
    void openedAndSavedUnchangedIsByteIdentical();
    void fieldDraggedOntoTheDetailAddsAColumn();
    void fieldDraggedOntoABandAddsAFieldItem();
    void columnResizedAtItsHandle();
    void columnDraggedSidewaysMoves();
    void textMovedOnTheGridOrFreely_data();
    void textMovedOnTheGridOrFreely();
    void textDraggedIntoAnotherBand();
    void bandHeightDraggedAtItsLowerEdge();
    void keysNudgeAndDelete();
    void alignAndSameWidthFollowTheLastClicked();
    void structureTreeAndPageSelectTogether();
    void propertiesPanelEditsTheSelection();
    void tableEditsShowOnThePageAndUndo();
    void columnsPastTheWidthAreRefusedAndFitted();
    void queryEditedForOneEngineIsRefused();
    void fieldMissingFromTheQueryIsRefused();
    void versionsAreNumberedPerReport();
    void eachPageHasUniqueAltLetters_data();
    void eachPageHasUniqueAltLetters();
    void editedOnThePagePrintsWhatItShowed();
    void livePreviewFollowsTheEdits();

private:
    void drag(const QPointF &from, const QPointF &to, Qt::KeyboardModifiers modifiers = {});
    void click(const QPointF &at, Qt::KeyboardModifiers modifiers = {});
    ReportDefinition shown() const { return m_designer->page()->definition(); }
    QRectF stripRect(Strip::Kind kind, BandKind band = BandKind::Title) const;
    QString storedText(qint64 id) const;

    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    ReportDefinition m_def;
    std::unique_ptr<ReportDesigner> m_designer;
    ReportDesignerPage *m_page = nullptr;
};

void tst_ReportDesignerPage::initTestCase()
{
    m_db = ReportFixture::openSqlite(
        m_dir.filePath(QStringLiteral("page.db")), QStringLiteral("page"));
    ReportFixture::fill(m_db);
    m_def = ReportStore(m_db).load(code, byBranchAndDish);
}

void tst_ReportDesignerPage::init()
{
    m_designer = std::make_unique<ReportDesigner>(code, byBranchAndDish, m_def, m_db);
    m_designer->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_designer.get()));
    m_page = m_designer->page();
    m_page->setZoom(ReportDesignerPage::Zoom::Actual);
}

void tst_ReportDesignerPage::cleanup()
{
    m_designer.reset();
}

void tst_ReportDesignerPage::drag(
    const QPointF &from, const QPointF &to, Qt::KeyboardModifiers modifiers)
{
    m_page->ensureVisible(QRectF(from, to).normalized(), 10, 10);
    QWidget *viewport = m_page->viewport();
    const QPoint a = m_page->viewportPointOf(from);
    const QPoint b = m_page->viewportPointOf(to);
    QTest::mousePress(viewport, Qt::LeftButton, modifiers, a);
    QTest::mouseMove(viewport, (a + b) / 2);
    QTest::mouseMove(viewport, b);
    QTest::mouseRelease(viewport, Qt::LeftButton, modifiers, b);
}

void tst_ReportDesignerPage::click(const QPointF &at, Qt::KeyboardModifiers modifiers)
{
    m_page->ensureVisible(QRectF(at, QSizeF(1, 1)), 10, 10);
    QTest::mouseClick(m_page->viewport(), Qt::LeftButton, modifiers, m_page->viewportPointOf(at));
}

QString tst_ReportDesignerPage::storedText(qint64 id) const
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT DSDEFINICAO FROM RELATORIO WHERE CDRELATORIO = ?"));
    query.addBindValue(id);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

QRectF tst_ReportDesignerPage::stripRect(Strip::Kind kind, BandKind band) const
{
    const int index = m_page->stripIndex(kind, band);
    return index >= 0 ? m_page->strips().at(index).rect : QRectF();
}

void tst_ReportDesignerPage::bandsAreStripsInPrintOrder()
{
    QStringList names;
    for (const Strip &strip : m_page->strips())
        names.append(strip.name);
    QCOMPARE(names,
        QStringList({ "Título", "Filtros", "Cabeçalho de página", "Títulos das colunas",
            "Cabeçalho do grupo CDFILIAL", "Cabeçalho do grupo DSCONSUMO", "Detalhe",
            "Rodapé do grupo CDFILIAL", "Totais", "Sumário", "Rodapé de página" }));
    // The strips follow each other from the top margin; the footer stands at the foot.
    QCOMPARE(m_page->strips().first().rect.top(), m_def.page.marginTop);
    QCOMPARE(m_page->strips().last().rect.bottom(),
        m_def.page.paperSize().height() - m_def.page.marginBottom);
    // The columns' cells where the engine prints them.
    double x = m_def.page.marginLeft;
    for (int c = 0; c < m_def.columns.size(); ++c) {
        const QRectF cell = m_page->rectOf(column(c));
        QCOMPARE(cell.left(), x);
        QCOMPARE(cell.width(), m_def.columns.at(c).width);
        QCOMPARE(cell.top(), stripRect(Strip::Kind::Detail).top());
        x += m_def.columns.at(c).width;
    }
    const ReportItem &title = m_def.titleBand.items.first();
    QCOMPARE(m_page->rectOf(item(BandKind::Title, 0)),
        QRectF(m_def.page.marginLeft + title.x, m_def.page.marginTop + title.y, title.width,
            title.height));

    // The zoom: 100 % is the screen's millimetres; fit width fills the view.
    QCOMPARE(m_page->pixelsPerMm(), m_page->logicalDpiX() / 25.4);
    m_page->setZoom(ReportDesignerPage::Zoom::FitWidth);
    const QPoint left = m_page->viewportPointOf(QPointF(0, 0));
    const QPoint right = m_page->viewportPointOf(QPointF(m_def.page.paperSize().width(), 0));
    QVERIFY(right.x() - left.x() > m_page->viewport()->width() * 0.85);
    QVERIFY(right.x() <= m_page->viewport()->width());
    const double before = m_page->pixelsPerMm();
    QWheelEvent wheel(QPointF(50, 50), m_page->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
        QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_page->viewport(), &wheel);
    QVERIFY(m_page->pixelsPerMm() > before);
}

void tst_ReportDesignerPage::openedAndSavedUnchangedIsByteIdentical()
{
    const QList<StoredReport> stored = ReportStore(m_db).list(code);
    for (const StoredReport &report : stored) {
        const ReportDefinition def = ReportStore(m_db).loadVersion(report.id);
        ReportDesigner designer(code, report.name, def, m_db);
        bool ok = false;
        QCOMPARE(designer.definition(&ok).toJson(), def.toJson());
        QVERIFY(ok);
        QCOMPARE(designer.page()->definition().toJson(), def.toJson());
        // Saved as it was opened, it passes every check and stores the same bytes.
        QVERIFY2(designer.save(), qPrintable(report.name + ": " + designer.statusText()));
        const QList<StoredReport> versions = ReportStore(m_db).versions(code, report.name);
        QCOMPARE(versions.size(), 2);
        QCOMPARE(storedText(versions.at(0).id), storedText(versions.at(1).id));
    }
    QVERIFY(stored.size() >= 4);
}

void tst_ReportDesignerPage::fieldDraggedOntoTheDetailAddsAColumn()
{
    ReportDesignerFieldList *fields = m_designer->fieldList();
    QVERIFY2(fields->errorText().isEmpty(), qPrintable(fields->errorText()));
    int row = -1;
    for (int f = 0; f < fields->fields().size(); ++f) {
        if (fields->fields().at(f).name == QLatin1String("NMFILIAL"))
            row = f;
    }
    QVERIFY(row >= 0);
    QCOMPARE(fields->item(row)->text(), QStringLiteral("NMFILIAL (texto)"));

    // Dropped on the second column's right half: the new column comes third.
    const QRectF second = m_page->rectOf(column(1));
    const QPointF target(second.right() - 5, second.center().y());
    m_page->ensureVisible(QRectF(target, QSizeF(1, 1)));
    QWidget *list = fields->viewport();
    const QPoint from = fields->visualItemRect(fields->item(row)).center();
    const QPoint to
        = list->mapFromGlobal(m_page->viewport()->mapToGlobal(m_page->viewportPointOf(target)));
    QTest::mousePress(list, Qt::LeftButton, {}, from);
    QTest::mouseMove(list, from + QPoint(0, 20));
    QTest::mouseMove(list, to);
    QTest::mouseRelease(list, Qt::LeftButton, {}, to);

    QCOMPARE(shown().columns.size(), m_def.columns.size() + 1);
    QCOMPARE(shown().columns.at(2).field, QStringLiteral("NMFILIAL"));
    QCOMPARE(shown().columns.at(2).caption, QStringLiteral("NMFILIAL"));
    QCOMPARE(m_page->selection(), QList<Key> { column(2) });
    QCOMPARE(m_designer->columnsTable()->rowCount(), m_def.columns.size() + 1);
    QCOMPARE(m_designer->columnsTable()->text(2, 0), QStringLiteral("NMFILIAL"));

    m_designer->undoStack()->undo();
    QCOMPARE(shown().toJson(), m_def.toJson());
    QCOMPARE(m_designer->columnsTable()->rowCount(), m_def.columns.size());
    QTest::keyClick(m_designer.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(shown().columns.at(2).field, QStringLiteral("NMFILIAL"));

    // Enter on a field adds it as the last column.
    fields->setFocus();
    fields->setCurrentRow(row);
    QTest::keyClick(fields, Qt::Key_Return);
    QCOMPARE(shown().columns.last().field, QStringLiteral("NMFILIAL"));
}

void tst_ReportDesignerPage::fieldDraggedOntoABandAddsAFieldItem()
{
    const QRectF summary = stripRect(Strip::Kind::Band, BandKind::Summary);
    QVERIFY(!summary.isEmpty());
    const int before = int(m_def.summaryBand.items.size());
    QVERIFY(m_page->dropField(QStringLiteral("NMFILIAL"), QMetaType::QString,
        m_page->viewportPointOf(summary.topLeft() + QPointF(20.3, 1.2))));
    QCOMPARE(shown().summaryBand.items.size(), before + 1);
    const ReportDefinition def = shown();
    const ReportItem &added = def.summaryBand.items.last();
    QCOMPARE(added.kind, ReportItem::Kind::Field);
    QCOMPARE(added.field, QStringLiteral("NMFILIAL"));
    QCOMPARE(added.x, 20.0); // on the grid
}

void tst_ReportDesignerPage::columnResizedAtItsHandle()
{
    const QRectF cell = m_page->rectOf(column(0));
    click(cell.center());
    QCOMPARE(m_page->selection(), QList<Key> { column(0) });
    QCOMPARE(m_designer->columnsTable()->table()->currentRow(), 0); // the panel follows

    drag(QPointF(cell.right(), cell.center().y()), QPointF(cell.right() + 10.2, cell.center().y()));
    QCOMPARE(shown().columns.at(0).width, m_def.columns.at(0).width + 10);
    QCOMPARE(m_page->rectOf(column(1)).left(), cell.right() + 10); // the next moved over
    QCOMPARE(m_designer->columnsTable()->text(0, 2), QString::number(shown().columns.at(0).width));
    QTest::keyClick(m_page, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown().columns.at(0).width, m_def.columns.at(0).width);
    QTest::keyClick(m_page, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(shown().columns.at(0).width, m_def.columns.at(0).width + 10);
}

void tst_ReportDesignerPage::columnDraggedSidewaysMoves()
{
    const QRectF first = m_page->rectOf(column(0));
    const QRectF second = m_page->rectOf(column(1));
    click(first.center());
    // Its middle dropped past the second's middle, short of the third's.
    drag(first.center(), QPointF(second.right() - 30, first.center().y()));
    QCOMPARE(shown().columns.at(1).field, m_def.columns.at(0).field);
    QCOMPARE(shown().columns.at(0).field, m_def.columns.at(1).field);
    QCOMPARE(m_page->selection(), QList<Key> { column(1) });
    m_designer->undoStack()->undo();
    QCOMPARE(shown().columns.at(0).field, m_def.columns.at(0).field);
}

void tst_ReportDesignerPage::textMovedOnTheGridOrFreely_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::newRow("on the grid") << int(Qt::NoModifier) << 5.0 << 1.0;
    QTest::newRow("freely with Alt") << int(Qt::AltModifier) << 5.3 << 1.3;
}

void tst_ReportDesignerPage::textMovedOnTheGridOrFreely()
{
    QFETCH(int, modifiers);
    QFETCH(double, dx);
    QFETCH(double, dy);
    // The title, narrowed first so that it can move.
    ReportDefinition def = m_def;
    def.titleBand.items[0].width = 50;
    m_designer->applyEdit(def, QStringLiteral("narrower"));
    const ReportItem before = def.titleBand.items.first();
    const QRectF box = m_page->rectOf(item(BandKind::Title, 0));
    click(box.center());
    // A third of a pixel off the mark, as a hand would be.
    drag(box.center(), box.center() + QPointF(5.3, 1.3), Qt::KeyboardModifiers(QFlag(modifiers)));
    const ReportItem after = shown().titleBand.items.first();
    QVERIFY2(std::abs(after.x - (before.x + dx)) < 0.15, qPrintable(QString::number(after.x)));
    QVERIFY2(std::abs(after.y - (before.y + dy)) < 0.15, qPrintable(QString::number(after.y)));
    if (modifiers == Qt::NoModifier) {
        QCOMPARE(after.x, std::round(after.x));
        QCOMPARE(after.y, std::round(after.y));
    }
    m_designer->undoStack()->undo();
    QCOMPARE(shown().titleBand.items.first().x, before.x);
    m_designer->undoStack()->redo();
    QCOMPARE(shown().titleBand.items.first().x, after.x);
}

void tst_ReportDesignerPage::textDraggedIntoAnotherBand()
{
    // A narrow item of the page footer moved up into the summary band.
    const QList<ReportItem> &footer = m_def.pageFooterBand.items;
    int index = -1;
    for (int i = 0; i < footer.size(); ++i) {
        if (footer.at(i).kind == ReportItem::Kind::Text && footer.at(i).width < 100)
            index = i;
    }
    QVERIFY(index >= 0);
    const QRectF box = m_page->rectOf(item(BandKind::PageFooter, index));
    const QRectF summary = stripRect(Strip::Kind::Band, BandKind::Summary);
    click(box.center());
    drag(box.center(), QPointF(box.center().x(), summary.top() + box.height() / 2 + 0.3));
    QCOMPARE(shown().pageFooterBand.items.size(), footer.size() - 1);
    QCOMPARE(shown().summaryBand.items.last().text, footer.at(index).text);
    QCOMPARE(shown().summaryBand.items.last().y, 0.0);
    QCOMPARE(m_page->selection(),
        QList<Key> { item(BandKind::Summary, int(shown().summaryBand.items.size()) - 1) });
}

void tst_ReportDesignerPage::bandHeightDraggedAtItsLowerEdge()
{
    // The page header is empty: its strip is a thin one to drop things on.
    const QRectF header = stripRect(Strip::Kind::Band, BandKind::PageHeader);
    const double height = header.height();
    drag(QPointF(header.center().x(), header.bottom()),
        QPointF(header.center().x(), header.bottom() + 6.2));
    QCOMPARE(shown().pageHeaderBand.minHeight, height + 6);
    QCOMPARE(shown().pageHeaderBand.height(), height + 6);
    QCOMPARE(stripRect(Strip::Kind::Band, BandKind::PageHeader).height(), height + 6);
    // The height is kept in the definition, which reads it back.
    QCOMPARE(ReportDefinition::fromJson(shown().toJson()).pageHeaderBand.minHeight, height + 6);
    m_designer->undoStack()->undo();
    QCOMPARE(shown().toJson(), m_def.toJson());
}

void tst_ReportDesignerPage::keysNudgeAndDelete()
{
    const ReportItem before = m_def.titleBand.items.first();
    click(m_page->rectOf(item(BandKind::Title, 0)).center());
    QTest::keyClick(m_page, Qt::Key_Down);
    QCOMPARE(shown().titleBand.items.first().y, before.y + 0.5);
    QTest::keyClick(m_page, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(shown().titleBand.items.first().y, before.y + 5.5);
    QTest::keyClick(m_page, Qt::Key_Delete);
    QCOMPARE(shown().titleBand.items.size(), m_def.titleBand.items.size() - 1);

    // Ctrl+click adds to the selection; Delete removes both columns.
    click(m_page->rectOf(column(0)).center());
    click(m_page->rectOf(column(2)).center(), Qt::ControlModifier);
    QCOMPARE(m_page->selection().size(), 2);
    QTest::keyClick(m_page, Qt::Key_Delete);
    QCOMPARE(shown().columns.size(), m_def.columns.size() - 2);
    QCOMPARE(shown().columns.first().field, m_def.columns.at(1).field);

    for (int i = 0; i < 4; ++i)
        m_designer->undoStack()->undo();
    QCOMPARE(shown().toJson(), m_def.toJson());

    // A column moves one place with the arrows.
    click(m_page->rectOf(column(1)).center());
    QTest::keyClick(m_page, Qt::Key_Right);
    QCOMPARE(shown().columns.at(2).field, m_def.columns.at(1).field);
    QCOMPARE(m_page->selection(), QList<Key> { column(2) });

    // A drag over the paper from outside the items selects those it crosses.
    const QRectF footer = stripRect(Strip::Kind::Band, BandKind::PageFooter);
    drag(QPointF(footer.left() - 3, footer.top() - 0.5),
        QPointF(footer.right() + 3, footer.bottom() - 0.2));
    QCOMPARE(m_page->selection().size(), m_def.pageFooterBand.items.size());
}

void tst_ReportDesignerPage::alignAndSameWidthFollowTheLastClicked()
{
    const QList<ReportItem> &footer = m_def.pageFooterBand.items;
    QVERIFY(footer.size() >= 3);
    // Two texts of the page footer: the last clicked gives its left edge and width.
    int first = -1;
    int second = -1;
    for (int i = 0; i < footer.size(); ++i) {
        if (footer.at(i).kind != ReportItem::Kind::Text)
            continue;
        (first < 0 ? first : second) = i;
    }
    QVERIFY(second > first);
    click(m_page->rectOf(item(BandKind::PageFooter, first)).center());
    click(m_page->rectOf(item(BandKind::PageFooter, second)).center(), Qt::ControlModifier);
    QCOMPARE(m_page->selection().size(), 2);
    m_page->alignLeft();
    QCOMPARE(shown().pageFooterBand.items.at(first).x, footer.at(second).x);
    m_page->sameWidth();
    QCOMPARE(shown().pageFooterBand.items.at(first).width, footer.at(second).width);
    QCOMPARE(m_page->selection().size(), 2);
    m_designer->undoStack()->undo();
    m_designer->undoStack()->undo();
    QCOMPARE(shown().toJson(), m_def.toJson());
}

void tst_ReportDesignerPage::structureTreeAndPageSelectTogether()
{
    ReportDesignerStructure *tree = m_designer->structure();
    QCOMPARE(tree->topLevelItemCount(), int(m_page->strips().size()));
    QTreeWidgetItem *detail = nullptr;
    for (int t = 0; t < tree->topLevelItemCount(); ++t) {
        if (tree->topLevelItem(t)->text(0) == QLatin1String("Detalhe"))
            detail = tree->topLevelItem(t);
    }
    QVERIFY(detail);
    QCOMPARE(detail->childCount(), int(m_def.columns.size()));
    tree->clearSelection();
    detail->child(2)->setSelected(true);
    QCOMPARE(m_page->selection(), QList<Key> { column(2) });

    click(m_page->rectOf(item(BandKind::Title, 0)).center());
    QCOMPARE(m_page->selection(), QList<Key> { item(BandKind::Title, 0) });
    const QList<QTreeWidgetItem *> selected = tree->selectedItems();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first()->parent()->text(0), QStringLiteral("Título"));

    // A group's heading, drawn by the page, is edited in its table.
    click(stripRect(Strip::Kind::GroupHeader).center() + QPointF(40, 0));
    QCOMPARE(m_designer->pages()->currentWidget(), m_designer->groupsTable()->parentWidget());
    QCOMPARE(m_designer->groupsTable()->table()->currentRow(), 0);
    QCOMPARE(m_designer->groupsTable()->table()->currentColumn(), 2);
}

// What is typed into one field of the panel is one edit, shown on the page
// and in the tables.
void tst_ReportDesignerPage::propertiesPanelEditsTheSelection()
{
    ReportDesignerProperties *panel = m_designer->properties();
    click(m_page->rectOf(item(BandKind::Title, 0)).center());
    QLineEdit *text = panel->textEdit();
    QVERIFY(text->isVisible());
    QCOMPARE(text->text(), m_def.titleBand.items.first().text);
    text->setFocus();
    QTest::keyClick(text, Qt::Key_End);
    QTest::keyClicks(text, QStringLiteral(" - mensal"));
    QCOMPARE(
        shown().titleBand.items.first().text, m_def.titleBand.items.first().text + " - mensal");
    QCOMPARE(text->cursorPosition(), text->text().size()); // typing goes on where it was
    QCOMPARE(m_designer->undoStack()->count(), 1);
    QCOMPARE(m_designer->itemsTable()->text(0, 2), shown().titleBand.items.first().text);

    click(m_page->rectOf(column(1)).center());
    QDoubleSpinBox *width = panel->columnWidthBox();
    QVERIFY(width->isVisible());
    width->setFocus();
    QTest::keyClick(width, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(width, QStringLiteral("80"));
    QTest::keyClick(width, Qt::Key_Return);
    QCOMPARE(shown().columns.at(1).width, 80.0);
    QCOMPARE(m_page->rectOf(column(1)).width(), 80.0);

    m_designer->undoStack()->undo();
    m_designer->undoStack()->undo();
    QCOMPARE(shown().toJson(), m_def.toJson());
    QCOMPARE(panel->captionEdit()->text(), m_def.columns.at(1).caption); // the panel follows
}

void tst_ReportDesignerPage::tableEditsShowOnThePageAndUndo()
{
    ReportDesignerTable *columns = m_designer->columnsTable();
    m_designer->pages()->setCurrentWidget(columns);
    QTableWidget *table = columns->table();
    table->setFocus();
    table->setCurrentCell(1, 1);
    columns->setText(1, 1, QStringLiteral("Nom"));
    columns->setText(1, 1, QStringLiteral("Nome")); // typed on: one edit
    QCOMPARE(shown().columns.at(1).caption, QStringLiteral("Nome"));
    QCOMPARE(m_designer->undoStack()->count(), 1);
    m_designer->undoStack()->undo();
    QCOMPARE(columns->text(1, 1), m_def.columns.at(1).caption);
    QCOMPARE(shown().columns.at(1).caption, m_def.columns.at(1).caption);

    // A row inserted with its key is an edit of its own.
    QTest::keyClick(table, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(columns->rowCount(), m_def.columns.size()); // a column without a field: not taken
    QCOMPARE(shown().columns.size(), m_def.columns.size());
}

void tst_ReportDesignerPage::columnsPastTheWidthAreRefusedAndFitted()
{
    ReportDefinition def = m_def;
    def.columns[1].width += 4; // 194 mm on 190
    m_designer->applyEdit(def, QStringLiteral("wider"));
    QVERIFY(!m_designer->save());
    QCOMPARE(m_designer->statusText(),
        QStringLiteral("As colunas somam 194 mm e a largura útil da página é 190 mm: reduza as "
                       "larguras ou use \"Ajustar à largura\" (Ctrl+L)."));
    QTest::keyClick(m_designer.get(), Qt::Key_L, Qt::ControlModifier);
    double total = 0;
    for (const ReportColumn &c : shown().columns)
        total += c.width;
    QVERIFY(std::abs(total - 190) < 1e-9);
    QVERIFY(m_designer->save());
}

void tst_ReportDesignerPage::queryEditedForOneEngineIsRefused()
{
    // A copy of the report whose two texts are copies, as the shipped ones.
    ReportDefinition def = m_def;
    def.queries[0].postgresql = def.queries[0].sqlite;
    m_designer
        = std::make_unique<ReportDesigner>(code, QStringLiteral("Duas consultas"), def, m_db);
    m_designer->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_designer.get()));
    m_designer->pages()->setCurrentIndex(2);
    m_designer->queriesTable()->table()->setCurrentCell(0, 0);
    QPlainTextEdit *sqlite = m_designer->sqliteEdit();
    sqlite->setFocus();
    sqlite->moveCursor(QTextCursor::Start);
    QTest::keyClicks(sqlite, QStringLiteral("   "));
    QVERIFY(!m_designer->save());
    QVERIFY2(m_designer->statusText().startsWith(
                 QStringLiteral("A consulta \"main\" foi alterada só no SQL para SQLite; o SQL "
                                "para PostgreSQL ficou como estava")),
        qPrintable(m_designer->statusText()));
    QTest::keyClick(m_designer.get(), Qt::Key_U, Qt::ControlModifier);
    QVERIFY(m_designer->postgresqlEdit()->toPlainText().isEmpty());
    QVERIFY(m_designer->save());
    const ReportDefinition saved = ReportStore(m_db).load(code, QStringLiteral("Duas consultas"));
    QVERIFY(saved.queries.first().postgresql.isEmpty());
    QCOMPARE(
        saved.queries.first().sqlFor(SqlDialect::Engine::PostgreSQL), saved.queries.first().sqlite);
}

void tst_ReportDesignerPage::fieldMissingFromTheQueryIsRefused()
{
    m_page->appendColumn(QStringLiteral("CDPRODINT"), QMetaType::QString);
    m_designer->applyEdit(ReportDefinition(shown()), QString()); // no change, no harm
    ReportDefinition def = shown();
    def.columns.last().width = 1; // within the width
    def.columns[1].width -= 30;
    m_designer->applyEdit(def, QStringLiteral("room"));
    QVERIFY(!m_designer->save());
    QVERIFY2(m_designer->statusText().startsWith(
                 QStringLiteral("O campo CDPRODINT (coluna) não existe no resultado da consulta")),
        qPrintable(m_designer->statusText()));
}

void tst_ReportDesignerPage::versionsAreNumberedPerReport()
{
    const QString name = QStringLiteral("Numerado");
    m_designer->nameEdit()->setText(name);
    m_designer->setOperatorCode(QStringLiteral("SUPERV"));
    QVERIFY(m_designer->save());
    QCOMPARE(m_designer->statusText(), QStringLiteral("Relatório \"Numerado\" salvo (versão 1)."));
    m_designer->titleEdit()->setText(QStringLiteral("Segunda"));
    QVERIFY(m_designer->save());
    QCOMPARE(m_designer->statusText(), QStringLiteral("Relatório \"Numerado\" salvo (versão 2)."));

    const QList<StoredReport> versions = ReportStore(m_db).versions(code, name);
    QCOMPARE(versions.size(), 2);
    QCOMPARE(versions.at(0).version, 2);
    QCOMPARE(versions.at(1).version, 1);
    QCOMPARE(versions.at(0).operatorCode, QStringLiteral("SUPERV"));
    QCOMPARE(m_designer->versionsTable()->rowCount(), 2);
    QCOMPARE(m_designer->versionsTable()->item(1, 0)->text(), QStringLiteral("1"));
    QCOMPARE(m_designer->versionsTable()->item(0, 2)->text(), QStringLiteral("SUPERV"));

    // Restoring version 1 brings its definition back as an edit; saved, it is version 3.
    m_designer->restoreVersion(1);
    QCOMPARE(m_designer->titleEdit()->text(), m_def.title);
    QVERIFY(m_designer->save());
    QCOMPARE(m_designer->statusText(), QStringLiteral("Relatório \"Numerado\" salvo (versão 3)."));
    QCOMPARE(ReportStore(m_db).load(code, name).title, m_def.title);
}

void tst_ReportDesignerPage::eachPageHasUniqueAltLetters_data()
{
    QTest::addColumn<int>("page");
    const char *pages[]
        = { "Geral", "Parâmetros", "Consultas", "Colunas", "Grupos", "Exportação", "Faixas" };
    for (int t = 0; t < int(std::size(pages)); ++t)
        QTest::newRow(pages[t]) << t;
}

// On each page, its labels and buttons with the page tabs and what the
// designer shows outside the pages: no Alt+letter twice.
void tst_ReportDesignerPage::eachPageHasUniqueAltLetters()
{
    QFETCH(int, page);
    QCOMPARE(m_designer->pages()->count(), 7);
    QWidget *shownPage = m_designer->pages()->widget(page);
    m_designer->pages()->setCurrentWidget(shownPage);
    QStringList texts;
    for (int t = 0; t < m_designer->pages()->count(); ++t)
        texts.append(m_designer->pages()->tabText(t));
    for (const QAbstractButton *button : m_designer->findChildren<QAbstractButton *>()) {
        if (button->isVisibleTo(m_designer.get()) && !button->text().isEmpty()
            && (shownPage->isAncestorOf(button) || !m_designer->pages()->isAncestorOf(button)))
            texts.append(button->text());
    }
    for (const QLabel *label : m_designer->findChildren<QLabel *>()) {
        if (label->isVisibleTo(m_designer.get())
            && (shownPage->isAncestorOf(label) || !m_designer->pages()->isAncestorOf(label)))
            texts.append(label->text());
    }
    QStringList letters;
    for (const QString &text : std::as_const(texts)) {
        const qsizetype amp = text.indexOf(u'&');
        if (amp < 0 || amp + 1 >= text.size())
            continue;
        const QString letter = text.mid(amp + 1, 1).toLower();
        QVERIFY2(!letters.contains(letter),
            qPrintable(QStringLiteral("Alt+%1 twice: %2").arg(letter, texts.join(u'|'))));
        letters.append(letter);
    }
    QVERIFY(letters.size() >= 10);
}

// Edited on the page, saved and printed: the PDF shows what the page showed
// (a narrower second column, the branch's name as a new last column), its
// text kept in tests/reports/golden/editado-na-pagina.pdf.txt.
void tst_ReportDesignerPage::editedOnThePagePrintsWhatItShowed()
{
    const QRectF cell = m_page->rectOf(column(1));
    click(cell.center());
    drag(QPointF(cell.right(), cell.center().y()), QPointF(cell.right() - 30, cell.center().y()));
    QVERIFY(m_page->dropField(QStringLiteral("NMFILIAL"), QMetaType::QString,
        m_page->viewportPointOf(QPointF(
            m_page->rectOf(column(3)).right() + 1, stripRect(Strip::Kind::Detail).center().y()))));
    QCOMPARE(shown().columns.size(), m_def.columns.size() + 1);
    m_designer->nameEdit()->setText(QStringLiteral("Editado na página"));
    QVERIFY2(m_designer->save(), qPrintable(m_designer->statusText()));
    const ReportDefinition saved
        = ReportStore(m_db).load(code, QStringLiteral("Editado na página"));
    QCOMPARE(saved.toJson(), shown().toJson());
    QCOMPARE(saved.columns.at(1).width, m_def.columns.at(1).width - 30);
    QCOMPARE(saved.columns.at(4).field, QStringLiteral("NMFILIAL"));

    TReportDesignerDialog dialog;
    dialog.SetDatabase(m_db);
    dialog.SetReport(code, QStringLiteral("Editado na página"), saved);
    dialog.SetNow(QDateTime(QDate(2025, 3, 3), QTime(7, 30))); // the golden files' moment
    dialog.BeforeGetQueryParams = [](TParams &params, bool &) {
        ReportFixture::apply(params, ReportFixture::screenValues());
    };
    const QString pdf = m_dir.filePath(QStringLiteral("edited.pdf"));
    dialog.SaveAs(pdf);
    const QString text = pdfText(pdf);
    ReportFixture::compareWithGolden(text.toUtf8(), QStringLiteral("editado-na-pagina.pdf.txt"));
    const QStringList lines = text.split(u'\n');
    const auto heading = std::find_if(lines.cbegin(), lines.cend(),
        [](const QString &line) { return line.contains(QStringLiteral("NMFILIAL")); });
    QVERIFY2(heading != lines.cend(), qPrintable(text));
    // The new column is the last, right of the quantity's heading.
    QVERIFY(heading->indexOf(QStringLiteral("NMFILIAL"))
        > heading->indexOf(m_def.columns.at(3).caption));
}

// "Atualizar" asks for the parameters once; then each edit lays the first
// pages out again from them.
void tst_ReportDesignerPage::livePreviewFollowsTheEdits()
{
    ReportDesignerPreview *preview = m_designer->livePreview();
    int asked = 0;
    preview->ParamsRequested = [&](TParams &params, QString &) {
        ++asked;
        ReportFixture::apply(params, ReportFixture::screenValues());
        return true;
    };
    QPushButton *renew = nullptr;
    for (QPushButton *button : preview->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Atualizar"))
            renew = button;
    }
    QVERIFY(renew);
    qobject_cast<QTabWidget *>(preview->parentWidget()->parentWidget())->setCurrentWidget(preview);
    QTest::mouseClick(renew, Qt::LeftButton);
    QCOMPARE(asked, 1);
    QVERIFY2(preview->pagesLaidOut() >= 1, qPrintable(preview->message()));
    const QImage before = preview->image();
    QVERIFY(!before.isNull());

    QSignalSpy refreshed(preview, &ReportDesignerPreview::refreshed);
    ReportDefinition def = shown();
    def.titleBand.items[0].fontSize = 20;
    def.titleBand.items[0].height = 12;
    m_designer->applyEdit(def, QStringLiteral("larger title"));
    QVERIFY(refreshed.wait(30000));
    QCOMPARE(asked, 1); // the same parameters, the same plan
    QVERIFY(preview->image() != before);

    // An edit the engine refuses shows why in place of the pages.
    def.columns[0].field = QStringLiteral("CDPRODINT");
    m_designer->applyEdit(def, QStringLiteral("wrong field"));
    QVERIFY(refreshed.wait(30000));
    QCOMPARE(preview->pagesLaidOut(), 0);
    QVERIFY2(preview->message().startsWith(QStringLiteral("O campo CDPRODINT (coluna)")),
        qPrintable(preview->message()));
}

QTEST_MAIN(tst_ReportDesignerPage)
#include "tst_ReportDesignerPage.moc"
