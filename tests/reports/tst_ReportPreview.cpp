#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportPageStore.h"
#include "platform/reports/ReportPreview.h"
#include "platform/reports/ReportStore.h"
#include "tests/reports/ReportFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

namespace {

const QString byProduct = QStringLiteral("Consumo planejado por produto");

// One key press of a test row; key is a plain int and is cast to Qt::Key when it is sent.
struct Key
{
    int key;
    Qt::KeyboardModifiers modifiers;
};

// Looks for a drawing operation whose whole text equals the given one; a partial match does not
// count.
bool showsText(const ReportPage &page, const QString &text)
{
    return std::any_of(
        page.ops.cbegin(), page.ops.cend(), [&](const ReportOp &op) { return op.text == text; });
}

} // namespace

// Lets QTest carry a list of keys as a data column. The macro has to stand outside the anonymous
// namespace, at global scope.
Q_DECLARE_METATYPE(QList<Key>)

// The preview on the 250 products of plan 9: five pages, "Item seco 200" on
// the fourth, as a person uses it with keys and the wheel.
class tst_ReportPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensOnFirstPageBeforeTheCountIsKnown();
    void keysTurnPagesWhileTheCountIsUnknown_data();
    void keysTurnPagesWhileTheCountIsUnknown();
    void keysInTheTextBoxesTurnPagesAndKeepEditing_data();
    void keysInTheTextBoxesTurnPagesAndKeepEditing();
    void typedPageNumberLaysOutUpToIt();
    void backgroundLayoutMakesTheCountKnown();
    void findGoesToPagesNotYetLaidOut();
    void zoomSteps();
    void closedPreviewReleasesItsPages();
    void escStopsACommandThatWaitsForRows();

private:
    // With background false, pages are laid out just when a key or search asks for them; with
    // true, layout goes on by itself while the event loop runs.
    std::unique_ptr<ReportPreview> openPreview(bool background);
    // Finds the label by object name in the current preview, so it must be called while m_preview
    // is set.
    QLabel *countLabel() const { return m_preview->findChild<QLabel *>("pageCount"); }

    // Members are destroyed in reverse order, so the preview goes first and the folder with the
    // database file last.
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    ReportDefinition m_def;
    TParams m_params;
    std::unique_ptr<ReportPreview> m_preview;
};

void tst_ReportPreview::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db = ReportFixture::openSqlite(
        m_dir.filePath(QStringLiteral("preview.db")), QStringLiteral("preview"));
    ReportFixture::fill(m_db);
    // The 9 and 5 here return below as the plan and product list values.
    ReportFixture::addLargePlan(m_db, 9, 5, 250);
    m_def = ReportStore(m_db).load(QStringLiteral("KRD063"), byProduct);
    m_params = m_def.declaredParams();
    QHash<QString, QString> values = ReportFixture::screenValues();
    // Inserting a hash replaces the values of keys already there, so the plan's values must come
    // after the general screen values.
    values.insert(ReportFixture::planValues(QStringLiteral("9")));
    values.insert(QStringLiteral("P_NRLISTAPROD"), QStringLiteral("5"));
    ReportFixture::apply(m_params, values);
}

void tst_ReportPreview::init()
{
    m_preview = openPreview(false);
}

void tst_ReportPreview::cleanup()
{
    m_preview.reset();
    // Checked after the reset, so a preview that leaves pages or a query behind fails the test
    // that opened it.
    QCOMPARE(ReportPageStore::pagesHeld(), 0);
    QCOMPARE(ReportCursor::openCount(), 0);
}

std::unique_ptr<ReportPreview> tst_ReportPreview::openPreview(bool background)
{
    // The preview takes ownership of the cursor, and with it the open query.
    auto preview = std::make_unique<ReportPreview>(m_def, m_params,
        std::make_unique<ReportCursor>(m_def, m_params, m_db), QDateTime::currentDateTime());
    // Set before the window is shown, so that no page is laid out in the background during the
    // wait for exposure.
    preview->setBackgroundLayout(background);
    preview->resize(900, 700);
    preview->show();
    // QVERIFY cannot be used here, because it returns without a value on failure and this function
    // has to return the preview. A warning is logged instead.
    if (!QTest::qWaitForWindowExposed(preview.get()))
        qWarning("preview not exposed");
    return preview;
}

// Opening must cost one page of layout and no more, even though the total is then still unknown.
void tst_ReportPreview::opensOnFirstPageBeforeTheCountIsKnown()
{
    QCOMPARE(m_preview->currentPage(), 1);
    QCOMPARE(m_preview->pagesLaidOut(), 1);
    QVERIFY(!m_preview->pageCountKnown());
    QCOMPARE(m_preview->findChild<QSpinBox *>("pageNumber")->value(), 1);
    QCOMPARE(countLabel()->text(), QStringLiteral("de ..."));
    // The page's own footer shows the count as unknown too.
    QVERIFY(showsText(m_preview->shownPage(), QStringLiteral("Página 1 de ...")));
}

void tst_ReportPreview::keysTurnPagesWhileTheCountIsUnknown_data()
{
    QTest::addColumn<QList<Key>>("keys");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("laidOut");
    QTest::addColumn<QString>("count");

    QTest::newRow("PgDn lays out the next page only")
        << QList<Key> { { Qt::Key_PageDown, Qt::NoModifier } } << 2 << 2 << "de ...";
    // Going back keeps the pages already laid out: the keys lead to pages 2, 3 and 2 again, with 3
    // laid out.
    QTest::newRow("PgDn twice then PgUp") << QList<Key> { { Qt::Key_PageDown, Qt::NoModifier },
        { Qt::Key_PageDown, Qt::NoModifier }, { Qt::Key_PageUp, Qt::NoModifier } }
                                          << 2 << 3 << "de ...";
    QTest::newRow("PgUp on the first page stays")
        << QList<Key> { { Qt::Key_PageUp, Qt::NoModifier } } << 1 << 1 << "de ...";
    // The last page can be found only by laying out every page before it, so the total becomes
    // known as well.
    QTest::newRow("End lays out to the last page")
        << QList<Key> { { Qt::Key_End, Qt::NoModifier } } << 5 << 5 << "de 5";
    QTest::newRow("Ctrl+End then Ctrl+Home") << QList<Key> { { Qt::Key_End, Qt::ControlModifier },
        { Qt::Key_Home, Qt::ControlModifier } }
                                             << 1 << 5 << "de 5";
    // End makes page 5 current and the count known; the extra PgDn changes neither.
    QTest::newRow("PgDn past the last page stays on it")
        << QList<Key> { { Qt::Key_End, Qt::NoModifier }, { Qt::Key_PageDown, Qt::NoModifier } } << 5
        << 5 << "de 5";
}

void tst_ReportPreview::keysTurnPagesWhileTheCountIsUnknown()
{
    QFETCH(QList<Key>, keys);
    QFETCH(int, page);
    QFETCH(int, laidOut);
    QFETCH(QString, count);

    auto *view = m_preview->findChild<QScrollArea *>("pageScroll");
    // The scroll area must have the focus right after opening, so that a user can turn pages
    // without clicking first.
    QVERIFY(view->hasFocus());
    for (const Key &key : keys)
        QTest::keyClick(view, Qt::Key(key.key), key.modifiers);
    QCOMPARE(m_preview->currentPage(), page);
    QCOMPARE(m_preview->pagesLaidOut(), laidOut);
    QCOMPARE(countLabel()->text(), count);
    QCOMPARE(m_preview->findChild<QSpinBox *>("pageNumber")->value(), page);
}

void tst_ReportPreview::keysInTheTextBoxesTurnPagesAndKeepEditing_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("Localizar") << QStringLiteral("findText");
    QTest::newRow("page number") << QStringLiteral("pageNumber");
}

// PgDn/PgUp and Ctrl+Home/Ctrl+End turn pages from the boxes too; Home and
// End stay the text's.
void tst_ReportPreview::keysInTheTextBoxesTurnPagesAndKeepEditing()
{
    QFETCH(QString, box);
    auto *widget = m_preview->findChild<QWidget *>(box);
    QVERIFY(widget);
    // The search box is itself a QLineEdit, while the page number is a QSpinBox whose editor is a
    // child. The keys go to the inner editor, where a user's typing would land.
    auto *edit = qobject_cast<QLineEdit *>(widget);
    if (!edit)
        edit = widget->findChild<QLineEdit *>();
    QVERIFY(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    // In a spin box the focus may be reported by the box or by its editor, so either is accepted.
    QVERIFY(widget->hasFocus() || edit->hasFocus());
    if (box == QLatin1String("findText"))
        QTest::keyClicks(edit, QStringLiteral("Item"));
    const QString text = edit->text();

    QTest::keyClick(edit, Qt::Key_Home);
    QCOMPARE(edit->cursorPosition(), 0);
    QTest::keyClick(edit, Qt::Key_End);
    QCOMPARE(edit->cursorPosition(), int(edit->text().size()));
    // Home and End moved just the text cursor: the page is still 1 and nothing more was laid out.
    QCOMPARE(m_preview->currentPage(), 1);
    QCOMPARE(m_preview->pagesLaidOut(), 1);

    // A spin box normally takes PgDn and PgUp as steps of ten, so this also proves that the
    // preview handles them first.
    QTest::keyClick(edit, Qt::Key_PageDown);
    QTest::keyClick(edit, Qt::Key_PageDown);
    QCOMPARE(m_preview->currentPage(), 3);
    QCOMPARE(countLabel()->text(), QStringLiteral("de ..."));
    QTest::keyClick(edit, Qt::Key_PageUp);
    QCOMPARE(m_preview->currentPage(), 2);
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(m_preview->currentPage(), 5);
    QCOMPARE(countLabel()->text(), QStringLiteral("de 5"));
    QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(m_preview->currentPage(), 1);

    QVERIFY(widget->hasFocus() || edit->hasFocus());
    // Compared for the search box alone, because the number box follows the page shown and its
    // text may change.
    if (box == QLatin1String("findText"))
        QCOMPARE(edit->text(), text);
}

void tst_ReportPreview::typedPageNumberLaysOutUpToIt()
{
    // Ctrl+G must also select the old number: the 3 typed next has to replace the 1, not join it.
    QTest::keyClick(m_preview.get(), Qt::Key_G, Qt::ControlModifier);
    auto *number = m_preview->findChild<QSpinBox *>("pageNumber");
    QVERIFY(number->hasFocus());
    QTest::keyClicks(number, QStringLiteral("3"));
    QTest::keyClick(number, Qt::Key_Return);
    QCOMPARE(m_preview->currentPage(), 3);
    QCOMPARE(m_preview->pagesLaidOut(), 3);
    QCOMPARE(countLabel()->text(), QStringLiteral("de ..."));

    QTest::keyClick(m_preview.get(), Qt::Key_G, Qt::ControlModifier);
    // The box has to accept 40 although three pages are laid out and the total is unknown. Layout
    // then runs to the end and the number falls back to the last page, 5.
    QTest::keyClicks(number, QStringLiteral("40"));
    QTest::keyClick(number, Qt::Key_Return);
    QCOMPARE(m_preview->currentPage(), 5); // beyond the end: the last page
    QCOMPARE(countLabel()->text(), QStringLiteral("de 5"));
    QCOMPARE(number->value(), 5);
}

void tst_ReportPreview::backgroundLayoutMakesTheCountKnown()
{
    m_preview = openPreview(true);
    QCOMPARE(m_preview->currentPage(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(countLabel()->text(), QStringLiteral("de 5"), 60000);
    QCOMPARE(m_preview->currentPage(), 1);
    QCOMPARE(ReportCursor::openCount(), 0); // all rows read: the query is closed
    QVERIFY(showsText(m_preview->shownPage(), QStringLiteral("Página 1 de 5")));
}

void tst_ReportPreview::findGoesToPagesNotYetLaidOut()
{
    QTest::keyClick(m_preview.get(), Qt::Key_F, Qt::ControlModifier);
    auto *find = m_preview->findChild<QLineEdit *>("findText");
    QVERIFY(find->hasFocus());
    QTest::keyClicks(find, QStringLiteral("item SECO 200"));
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(m_preview->currentPage(), 4);
    QCOMPARE(countLabel()->text(), QStringLiteral("de ...")); // no further than needed
    QCOMPARE(m_preview->matchCountText(), QStringLiteral("1 de 1 até a página 4"));
    const int marked = m_preview->markedOp();
    QVERIFY(marked >= 0);
    QCOMPARE(m_preview->shownPage().ops.at(marked).text, QStringLiteral("Item seco 200"));

    // The only match: the next search goes round the end back to it.
    QTest::keyClick(find, Qt::Key_F3);
    QCOMPARE(m_preview->currentPage(), 4);
    QCOMPARE(m_preview->statusText(),
        QStringLiteral("A busca chegou ao fim do relatório e continuou do início."));
    QCOMPARE(m_preview->matchCountText(), QStringLiteral("1 de 1"));

    find->clear();
    QTest::keyClicks(find, QStringLiteral("Item seco 01"));
    QTest::keyClick(find, Qt::Key_Return); // 010 is on page 1, after the page shown: round
    QCOMPARE(m_preview->currentPage(), 1);
    QCOMPARE(
        m_preview->shownPage().ops.at(m_preview->markedOp()).text, QStringLiteral("Item seco 010"));
    QCOMPARE(m_preview->matchCountText(), QStringLiteral("1 de 10"));
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(
        m_preview->shownPage().ops.at(m_preview->markedOp()).text, QStringLiteral("Item seco 011"));
    QCOMPARE(m_preview->matchCountText(), QStringLiteral("2 de 10"));
    QTest::keyClick(find, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(
        m_preview->shownPage().ops.at(m_preview->markedOp()).text, QStringLiteral("Item seco 010"));
    QCOMPARE(m_preview->matchCountText(), QStringLiteral("1 de 10"));

    // Letter case and accents do not count.
    find->clear();
    QTest::keyClicks(find, QStringLiteral("ÍTEM SÊCO 012"));
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(
        m_preview->shownPage().ops.at(m_preview->markedOp()).text, QStringLiteral("Item seco 012"));
    QCOMPARE(m_preview->matchCountText(), QStringLiteral("1 de 1"));

    find->clear();
    QTest::keyClicks(find, QStringLiteral("nada assim"));
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(m_preview->statusText(), QStringLiteral("Texto não encontrado: \"nada assim\"."));
    QCOMPARE(m_preview->markedOp(), -1);
    QCOMPARE(m_preview->matchCountText(), QString());
    QCOMPARE(countLabel()->text(), QStringLiteral("de 5"));
}

void tst_ReportPreview::zoomSteps()
{
    auto *view = m_preview->findChild<QScrollArea *>("pageScroll");
    auto *zoom = m_preview->findChild<QComboBox *>("zoom");
    QCOMPARE(m_preview->zoomMode(), ReportPreview::ZoomMode::FitWidth);
    QCOMPARE(zoom->currentText(), QStringLiteral("Ajustar à largura"));
    // Fit to width must not exceed the visible area, yet must use more than 80 % of it; the margin
    // leaves room for a frame around the page.
    const int room = view->viewport()->width();
    QVERIFY(view->widget()->width() <= room);
    QVERIFY(view->widget()->width() > room * 0.8);

    zoom->setFocus();
    QTest::keyClick(zoom, Qt::Key_Down); // "Página inteira"
    QCOMPARE(m_preview->zoomMode(), ReportPreview::ZoomMode::FitPage);
    QVERIFY(view->widget()->height() <= view->viewport()->height());
    // Two entries lie between the whole-page mode and 100 %, so three steps are needed.
    QTest::keyClick(zoom, Qt::Key_Down);
    QTest::keyClick(zoom, Qt::Key_Down);
    QTest::keyClick(zoom, Qt::Key_Down);
    QCOMPARE(zoom->currentText(), QStringLiteral("100 %"));
    QCOMPARE(m_preview->zoomFactor(), 1.0);

    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(m_preview->zoomFactor(), 1.25);
    QCOMPARE(zoom->currentText(), QStringLiteral("125 %"));
    // Two steps down from 1.25 pass 1.0 and end at 0.75, which leaves room for the wheel to zoom
    // in again.
    QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(m_preview->zoomFactor(), 0.75);

    // An angle delta of 120 is one notch of a common wheel, away from the user. The event is sent
    // to the viewport, where a scroll area receives its wheel input.
    QWheelEvent wheel(QPointF(50, 50), view->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
        QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    QCOMPARE(m_preview->zoomFactor(), 1.0);
    QCOMPARE(m_preview->currentPage(), 1); // zooming turns no page
}

void tst_ReportPreview::closedPreviewReleasesItsPages()
{
    QTest::keyClick(m_preview.get(), Qt::Key_PageDown);
    QTest::keyClick(m_preview.get(), Qt::Key_PageDown);
    QCOMPARE(ReportPageStore::pagesHeld(), 3);
    // The query is still open because its rows have not all been read: three of the five pages
    // exist.
    QCOMPARE(ReportCursor::openCount(), 1);

    QTest::keyClick(m_preview.get(), Qt::Key_Escape);
    QVERIFY(!m_preview->isVisible());
    // Released at closing, while the dialog object still exists.
    QCOMPARE(ReportPageStore::pagesHeld(), 0);
    QCOMPARE(ReportPageStore::pagesInMemory(), 0);
    QCOMPARE(ReportCursor::openCount(), 0);
    // The number of pages laid out is still reported after closing, though the pages themselves
    // are gone.
    QCOMPARE(m_preview->pagesLaidOut(), 3);
}

// The report's rows, then a query that never gives another: End lays out
// to the last row read and waits there, the preview's events go on, and an
// Esc pressed meanwhile stops the query and closes the preview once End has
// unwound, with the count never known.
void tst_ReportPreview::escStopsACommandThatWaitsForRows()
{
    m_preview.reset();
    ReportDefinition stalling = m_def;
    stalling.queries.first().sqlite
        = QStringLiteral("SELECT * FROM (%1) UNION ALL"
                         " SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL FROM"
                         " (WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C"
                         " WHERE X < 1000000000000) SELECT X FROM C WHERE X < 0)")
              .arg(m_def.queries.first().sqlite);
    ReportPreview preview(stalling, m_params,
        std::make_unique<ReportCursor>(stalling, m_params, m_db), QDateTime::currentDateTime());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    bool endRunning = false;
    bool escDuringEnd = false;
    QTimer::singleShot(0, &preview, [&] {
        escDuringEnd = endRunning;
        QTest::keyClick(&preview, Qt::Key_Escape);
    });
    endRunning = true;
    QTest::keyClick(&preview, Qt::Key_End);
    endRunning = false;
    QVERIFY(escDuringEnd);
    QTRY_VERIFY(!preview.isVisible());
    QVERIFY(!preview.pageCountKnown());
    QCOMPARE(ReportCursor::openCount(), 0);
    QCOMPARE(ReportPageStore::pagesHeld(), 0);
}

// Needs a full QApplication for the windows, focus and key events used above.
QTEST_MAIN(tst_ReportPreview)
#include "tst_ReportPreview.moc"
