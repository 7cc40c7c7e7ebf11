#include "platform/reports/ReportPreview.h"

#include "platform/data/SearchFold.h"
#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportError.h"
#include "platform/reports/ReportLayout.h"
#include "platform/reports/ReportPageStore.h"
#include "platform/reports/ReportPainter.h"
#include "platform/reports/ReportRunControl.h"
#include "platform/reports/ReportSavedNotice.h"
#include "platform/reports/WaitCursor_p.h"
#include "platform/widgets/WidgetGuard.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <array>

namespace {

constexpr int sliceMs = 15; // background layout per turn of the event loop
// Rows read ahead that a page of the background layout waits for (far more
// than a page holds), and how soon it looks again while they are not there.
constexpr qsizetype rowsAheadOfAPage = 4096;
constexpr int rowsAwaitedMs = 20;
constexpr int paperGap = 12; // pixels around the paper
// Must stay in ascending order: zoomIn() and zoomOut() take the first step past the current zoom,
// and setZoom() uses the ends as limits.
const std::array<double, 9> zoomSteps { 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 4.0 };

// Ctrl+Home and Ctrl+End mean first and last page also in the "Localizar"
// and page boxes: on one line of text they would only repeat Home and End,
// which keep moving in the text there. A line edit claims them for itself
// before the preview's shortcuts see them; this leaves them to the shortcuts.
bool isPageShortcutInTextBox(QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // The modifiers must be exactly Ctrl, so Ctrl+Shift+Home and Ctrl+Shift+End still select text
    // in the boxes.
    return key->modifiers() == Qt::ControlModifier
        && (key->key() == Qt::Key_Home || key->key() == Qt::Key_End);
}

} // namespace

// The current page at the preview's zoom, on a grey desk.
class ReportPageView : public QWidget
{
public:
    explicit ReportPageView(ReportPreview &preview)
        : m_preview(preview)
    {
        setObjectName(QStringLiteral("pageView"));
        setAutoFillBackground(true);
        QPalette desk = palette();
        desk.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        setPalette(desk);
    }

    // Pixels per millimetre at 100 %.
    double pixelsPerMm() const { return logicalDpiX() / 25.4; }

    QSizeF paperPixels(double zoom) const
    {
        // At 96 dpi a millimetre is about 3.78 pixels, so paper 210 mm wide takes about 794 pixels
        // at zoom 1 and twice that at 2.
        return m_preview.format().paperSize * pixelsPerMm() * zoom;
    }

    void fitToZoom()
    {
        const QSizeF paper = paperPixels(m_preview.zoomFactor());
        // The scroll area does not resize the view, so this size, the paper and a gap on both
        // sides, is what the scroll bars work with.
        resize(int(paper.width()) + 2 * paperGap, int(paper.height()) + 2 * paperGap);
        update();
    }

    // The found text's box in the view's own pixels, with gap and zoom applied; null when nothing
    // is marked. The index comes from the page as stored but is used on the page with its count
    // put in, so putting the count in must keep the number and order of the things drawn.
    QRect markedRect() const
    {
        const ReportPage page = m_preview.shownPage();
        const int op = m_preview.markedOp();
        if (op < 0 || op >= page.ops.size())
            return QRect();
        const double scale = pixelsPerMm() * m_preview.zoomFactor();
        const QRectF mm = page.ops.at(op).rect;
        return QRectF(paperGap + mm.x() * scale, paperGap + mm.y() * scale, mm.width() * scale,
            mm.height() * scale)
            .toAlignedRect();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        krdwidgets::guard([&] {
            QPainter painter(this);
            const QSizeF paper = paperPixels(m_preview.zoomFactor());
            painter.fillRect(QRectF(QPointF(paperGap, paperGap), paper), Qt::white);
            // Without pages the white paper is all there is to draw.
            if (!m_preview.pages())
                return;
            // Painted before the transformation below, because the rectangle already contains gap
            // and zoom, and before the page, so that the text stays readable on top of the yellow.
            const QRect marked = markedRect();
            if (!marked.isNull())
                painter.fillRect(marked.adjusted(-2, -1, 2, 1), QColor(255, 230, 0));
            painter.translate(paperGap, paperGap);
            // The zoom is a transformation, while paintPage() gets the plain screen resolution.
            // Fonts are thus measured as at 100 %, and a text is cut at the same letter whatever
            // the zoom.
            painter.scale(m_preview.zoomFactor(), m_preview.zoomFactor());
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            // Kept between repaints for its fonts; the format it is built with is set once, in the
            // preview's constructor.
            if (!m_painter)
                m_painter = std::make_unique<ReportPainter>(m_preview.format());
            m_painter->paintPage(m_preview.shownPage(), painter, logicalDpiX(), logicalDpiY());
        });
    }

private:
    ReportPreview &m_preview;
    std::unique_ptr<ReportPainter> m_painter;
};

ReportPreview::ReportPreview(const ReportDefinition &def, const TParams &params,
    std::unique_ptr<ReportCursor> cursor, const QDateTime &now, QWidget *parent,
    ReportRunControl *control)
    : QDialog(parent)
    , m_def(def)
    , m_params(params)
    , m_cursor(std::move(cursor))
    , m_store(std::make_unique<ReportPageStore>())
{
    setObjectName(QStringLiteral("reportPreview"));
    m_layout = std::make_unique<ReportLayout>(m_def, *m_cursor, m_params);
    m_layout->setNow(now);
    m_layout->setRunControl(control);
    m_format = m_layout->format();
    layOutOne();
    // From now on the user looks at the pages: a command that waits for rows
    // keeps the preview alive and may be stopped by a close.
    if (m_cursor)
        m_cursor->setWaitHook([this] { waitForRows(); });
    buildWidgets();
    buildActions();
    m_background = new QTimer(this);
    m_background->setInterval(0);
    connect(m_background, &QTimer::timeout, this, [this] { layOutSlice(); });
    if (!m_finished)
        m_background->start();
    showPage(0);
}

ReportPreview::~ReportPreview()
{
    // The page box reports the end of its editing when it loses the focus
    // while the dialog's widgets go away: no handler may run by then.
    for (QWidget *child : findChildren<QWidget *>())
        child->disconnect(this);
    // done() may have released everything already; a second call finds null pointers and does
    // nothing more.
    release();
}

void ReportPreview::buildWidgets()
{
    auto *bar = new QHBoxLayout;
    const auto button = [&](const QString &name, const QString &text, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    QToolButton *first
        = button(QStringLiteral("firstPage"), QStringLiteral("|<"), tr("Primeira página (Home)"));
    QToolButton *previous
        = button(QStringLiteral("previousPage"), QStringLiteral("<"), tr("Página anterior (PgUp)"));
    m_pageNumber = new QSpinBox(this);
    m_pageNumber->setObjectName(QStringLiteral("pageNumber"));
    m_pageNumber->setAccessibleName(tr("Página"));
    m_pageNumber->setRange(1, 1);
    m_pageNumber->setKeyboardTracking(false);
    m_pageNumber->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_pageNumber->setMinimumWidth(70);
    m_pageNumber->setAlignment(Qt::AlignRight);
    bar->addWidget(m_pageNumber);
    m_pageCount = new QLabel(this);
    m_pageCount->setObjectName(QStringLiteral("pageCount"));
    bar->addWidget(m_pageCount);
    QToolButton *next
        = button(QStringLiteral("nextPage"), QStringLiteral(">"), tr("Próxima página (PgDn)"));
    QToolButton *last
        = button(QStringLiteral("lastPage"), QStringLiteral(">|"), tr("Última página (End)"));
    bar->addSpacing(12);
    QToolButton *smaller
        = button(QStringLiteral("zoomOut"), QStringLiteral("-"), tr("Reduzir (Ctrl+-)"));
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("zoom"));
    m_zoomBox->setAccessibleName(tr("Zoom"));
    m_zoomBox->addItem(tr("Ajustar à largura"));
    m_zoomBox->addItem(tr("Página inteira"));
    for (double step : zoomSteps)
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(qRound(step * 100)), step);
    bar->addWidget(m_zoomBox);
    QToolButton *larger
        = button(QStringLiteral("zoomIn"), QStringLiteral("+"), tr("Ampliar (Ctrl++)"));
    bar->addSpacing(12);
    m_findText = new QLineEdit(this);
    m_findText->setObjectName(QStringLiteral("findText"));
    m_findText->setPlaceholderText(tr("Localizar"));
    m_findText->setAccessibleName(tr("Localizar"));
    m_findText->setClearButtonEnabled(true);
    m_findText->setMinimumWidth(160);
    bar->addWidget(m_findText);
    QToolButton *previousMatch = button(
        QStringLiteral("findPrevious"), QStringLiteral("▲"), tr("Ocorrência anterior (Shift+F3)"));
    QToolButton *nextMatch
        = button(QStringLiteral("findNext"), QStringLiteral("▼"), tr("Próxima ocorrência (F3)"));
    m_matchCount = new QLabel(this);
    m_matchCount->setObjectName(QStringLiteral("findCount"));
    bar->addWidget(m_matchCount);
    bar->addStretch();
    auto *exportFile = new QPushButton(tr("&Exportar"), this);
    exportFile->setObjectName(QStringLiteral("export"));
    exportFile->setToolTip(tr("Exportar para um arquivo PDF, XLSX, CSV ou texto (Ctrl+S)"));
    exportFile->setAutoDefault(false);
    bar->addWidget(exportFile);
    auto *print = new QPushButton(tr("&Imprimir"), this);
    print->setObjectName(QStringLiteral("print"));
    print->setAutoDefault(false);
    bar->addWidget(print);
    auto *close = new QPushButton(tr("&Fechar"), this);
    close->setObjectName(QStringLiteral("close"));
    close->setAutoDefault(false);
    bar->addWidget(close);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pageScroll"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new ReportPageView(*this);
    m_scroll->setWidget(m_view);
    m_scroll->setWidgetResizable(false);
    m_scroll->setFocusPolicy(Qt::StrongFocus);
    m_scroll->viewport()->installEventFilter(this);
    m_findText->installEventFilter(this);
    m_pageNumber->installEventFilter(this);
    if (auto *pageText = m_pageNumber->findChild<QLineEdit *>())
        pageText->installEventFilter(this);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("findStatus"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    m_savedNotice = new ReportSavedNotice(this);
    layout->addWidget(m_savedNotice);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_status);

    connect(
        first, &QToolButton::clicked, this, [this] { krdwidgets::guard([&] { goToPage(1); }); });
    connect(previous, &QToolButton::clicked, this,
        [this] { krdwidgets::guard([&] { goToPage(currentPage() - 1); }); });
    connect(next, &QToolButton::clicked, this,
        [this] { krdwidgets::guard([&] { goToPage(currentPage() + 1); }); });
    connect(last, &QToolButton::clicked, this,
        [this] { krdwidgets::guard([&] { goToPage(INT_MAX); }); });
    connect(m_pageNumber, &QSpinBox::editingFinished, this, [this] {
        krdwidgets::guard([&] {
            if (m_pageNumber->value() != currentPage())
                goToPage(m_pageNumber->value());
        });
    });
    connect(
        smaller, &QToolButton::clicked, this, [this] { krdwidgets::guard([&] { zoomOut(); }); });
    connect(larger, &QToolButton::clicked, this, [this] { krdwidgets::guard([&] { zoomIn(); }); });
    connect(m_zoomBox, &QComboBox::activated, this,
        [this](int index) { krdwidgets::guard([&] { zoomChosen(index); }); });
    connect(m_findText, &QLineEdit::returnPressed, this, [this] {
        krdwidgets::guard([&] {
            QGuiApplication::keyboardModifiers() & Qt::ShiftModifier ? findPrevious() : findNext();
        });
    });
    connect(m_findText, &QLineEdit::textChanged, this, [this] {
        m_matchPage = -1;
        m_matchOp = -1;
        m_pageMatches.clear();
        m_matchCount->clear();
        m_status->clear();
        m_view->update();
    });
    connect(previousMatch, &QToolButton::clicked, this,
        [this] { krdwidgets::guard([&] { findPrevious(); }); });
    connect(
        nextMatch, &QToolButton::clicked, this, [this] { krdwidgets::guard([&] { findNext(); }); });
    connect(print, &QPushButton::clicked, this, [this] {
        if (!m_waitingForRows)
            emit printRequested();
    });
    connect(exportFile, &QPushButton::clicked, this, [this] {
        if (!m_waitingForRows)
            emit exportRequested();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    m_scroll->setFocus();
}

void ReportPreview::buildActions()
{
    const auto action = [this](const QList<QKeySequence> &keys, auto handler) {
        auto *a = new QAction(this);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [handler] { krdwidgets::guard(handler); });
    };
    action({ QKeySequence(Qt::Key_PageDown) }, [this] { goToPage(currentPage() + 1); });
    action({ QKeySequence(Qt::Key_PageUp) }, [this] { goToPage(currentPage() - 1); });
    action({ QKeySequence(Qt::CTRL | Qt::Key_Home), QKeySequence(Qt::Key_Home) },
        [this] { goToPage(1); });
    action({ QKeySequence(Qt::CTRL | Qt::Key_End), QKeySequence(Qt::Key_End) },
        [this] { goToPage(INT_MAX); });
    action({ QKeySequence::Find }, [this] {
        m_findText->setFocus(Qt::ShortcutFocusReason);
        m_findText->selectAll();
    });
    action({ QKeySequence(Qt::CTRL | Qt::Key_G) }, [this] {
        m_pageNumber->setFocus(Qt::ShortcutFocusReason);
        m_pageNumber->selectAll();
    });
    action({ QKeySequence(Qt::Key_F3) }, [this] { findNext(); });
    action({ QKeySequence(Qt::SHIFT | Qt::Key_F3) }, [this] { findPrevious(); });
    action({ QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal) }, [this] { zoomIn(); });
    action({ QKeySequence::ZoomOut }, [this] { zoomOut(); });
    action({ QKeySequence::Print }, [this] {
        if (!m_waitingForRows)
            emit printRequested();
    });
    action({ QKeySequence::Save }, [this] {
        if (!m_waitingForRows)
            emit exportRequested();
    });
}

void ReportPreview::showSavedFile(const QString &fileName)
{
    m_savedNotice->showFile(fileName);
}

void ReportPreview::setBackgroundLayout(bool on)
{
    m_backgroundOn = on;
    // Starts only while something is left to lay out; after the end, a failure or release() the
    // timer stays off. Pages asked for are still laid out by ensurePage() when this is off.
    if (on && !m_finished && m_layout)
        m_background->start();
    else
        m_background->stop();
}

int ReportPreview::pagesLaidOut() const
{
    // A count of its own, not the store's, so it still answers after release() has dropped the
    // store.
    return m_laidOut;
}

bool ReportPreview::pageCountKnown() const
{
    // Also true after a failure, when the pages laid out so far make up the whole preview.
    return m_finished;
}

// Whether the rows of a page or more (or the last ones) are read already.
bool ReportPreview::rowsReady() const
{
    return !m_cursor || m_cursor->rowsReady(rowsAheadOfAPage);
}

// Between two slices of a command's wait for rows: the preview's events go
// on (keys, paint, the page view), and a close asked meanwhile stops the
// read.
void ReportPreview::waitForRows()
{
    {
        const QScopedValueRollback waiting(m_waitingForRows, true);
        QCoreApplication::processEvents();
    }
    if (m_closeAsked)
        throw ReportCancelled();
}

// Lays out one more page; false at the end of the report.
bool ReportPreview::layOutOne()
{
    if (m_finished || !m_layout)
        return false;
    ReportPage page;
    if (m_layout->nextPage(page)) {
        m_store->append(page);
        // Kept in step with the store here, the one place where pages are added.
        m_laidOut = m_store->count();
        return true;
    }
    // Set before the objects go, so that later calls return at the test above. The layout was
    // built on the cursor and therefore goes first.
    m_finished = true;
    // The rows are all read: the query and its connection go at once.
    m_layout.reset();
    m_cursor.reset();
    return false;
}

void ReportPreview::layOutSlice()
{
    if (m_waitingForRows)
        return;
    krdwidgets::guard([&] {
        try {
            QElapsedTimer clock;
            clock.start();
            // Only pages whose rows have been read ahead: the background never
            // waits for the database; it looks again a little later.
            bool ready = true;
            while (clock.elapsed() < sliceMs && (ready = rowsReady()) && layOutOne()) { }
            m_background->setInterval(ready ? 0 : rowsAwaitedMs);
        } catch (const std::exception &error) {
            fail(error);
            return;
        }
        if (m_finished)
            m_background->stop();
        updateCount();
    });
}

// A failure of the query while laying out: the pages so far stay.
void ReportPreview::fail(const std::exception &error)
{
    m_background->stop();
    m_finished = true;
    m_failed = true;
    m_layout.reset();
    m_cursor.reset();
    const auto *reportError = dynamic_cast<const ReportError *>(&error);
    m_status->setText(reportError ? reportError->message() : QString::fromUtf8(error.what()));
    updateCount();
}

bool ReportPreview::ensurePage(int index)
{
    if (!m_store)
        return false;
    if (index < m_store->count())
        return true;
    if (m_waitingForRows)
        return false;
    const WaitCursor wait;
    try {
        while (m_store->count() <= index && layOutOne()) { }
    } catch (const std::exception &error) {
        if (m_closeAsked) {
            // Closed while it waited: the close goes on once this command has
            // unwound; the pages are incomplete and the count stays unknown.
            m_background->stop();
            m_layout.reset();
            m_cursor.reset();
            QMetaObject::invokeMethod(
                this, [this] { done(*m_closeAsked); }, Qt::QueuedConnection);
            return false;
        }
        fail(error);
    }
    updateCount();
    return index < m_store->count();
}

void ReportPreview::goToPage(int number)
{
    if (!m_store || m_store->count() == 0)
        return;
    // From the user's count, starting at 1, to the store's, starting at 0; zero and negative
    // numbers lead to the first page.
    const int index = std::max(0, number - 1);
    // The result is not needed, as the next line settles for the last page there is: page 50 of a
    // report with 12 shows index 11.
    ensurePage(index);
    showPage(std::min(index, m_store->count() - 1));
}

void ReportPreview::layOutAll()
{
    // No report reaches this index, so the layout runs to its end.
    ensurePage(INT_MAX - 1);
}

void ReportPreview::showPage(int index)
{
    // Showing the same page again, as "next" does on the last one, keeps both the match and the
    // scroll position.
    const bool turned = index != m_current;
    m_current = index;
    if (turned) {
        // A match belongs to its page. findFrom() therefore sets the new match after calling this,
        // not before.
        m_matchPage = -1;
        m_matchOp = -1;
    }
    updateCount();
    applyZoom();
    // Comes after applyZoom(), when the view has its size for the new page.
    if (turned)
        m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::updateCount()
{
    if (!m_pageNumber)
        return;
    const QSignalBlocker block(m_pageNumber);
    m_pageNumber->setMaximum(m_finished ? std::max(1, pagesLaidOut()) : 9999999);
    m_pageNumber->setValue(currentPage());
    m_pageCount->setText(m_finished ? tr("de %1").arg(pagesLaidOut()) : QStringLiteral("de ..."));
    updateMatchCount();
}

// Read from the store on each call, since the text for the page count changes from "..." to the
// number once the end is known. An empty page when there is nothing to show.
ReportPage ReportPreview::shownPage() const
{
    if (!m_store || m_current >= m_store->count())
        return ReportPage();
    const ReportPage page = m_store->page(m_current);
    if (!page.hasPageCountMark())
        return page;
    return page.withPageCount(
        m_finished ? QString::number(m_store->count()) : QStringLiteral("..."));
}

int ReportPreview::markedOp() const
{
    // A match on another page is not marked; -1 means no mark.
    return m_matchPage == m_current ? m_matchOp : -1;
}

QString ReportPreview::statusText() const
{
    return m_status->text();
}

void ReportPreview::setZoom(ZoomMode mode, double factor)
{
    m_zoomMode = mode;
    // In the fitting modes `factor` is ignored and applyZoom() works the zoom out. A fixed factor
    // is held between 0.5 and 4, so 5 becomes 4.
    if (mode == ZoomMode::Fixed)
        m_zoom = std::clamp(factor, zoomSteps.front(), zoomSteps.back());
    const QSignalBlocker block(m_zoomBox);
    if (mode == ZoomMode::FitWidth)
        m_zoomBox->setCurrentIndex(0);
    else if (mode == ZoomMode::FitPage)
        m_zoomBox->setCurrentIndex(1);
    else
        m_zoomBox->setCurrentIndex(m_zoomBox->findData(m_zoom));
    if (m_zoomBox->currentIndex() < 0)
        m_zoomBox->setEditText(QStringLiteral("%1 %").arg(qRound(m_zoom * 100)));
    applyZoom();
}

void ReportPreview::zoomChosen(int index)
{
    if (index == 0)
        setZoom(ZoomMode::FitWidth);
    else if (index == 1)
        setZoom(ZoomMode::FitPage);
    else
        setZoom(ZoomMode::Fixed, m_zoomBox->itemData(index).toDouble());
    // Gives the keys back to the page, where the arrows would otherwise go on changing the zoom.
    m_scroll->setFocus();
}

void ReportPreview::zoomIn()
{
    for (double step : zoomSteps) {
        // The current zoom may lie between steps after a fitting mode: 1.37 goes to 1.5. The small
        // margin keeps a zoom already on a step from finding that same step; at 4 nothing happens.
        if (step > m_zoom + 1e-6) {
            setZoom(ZoomMode::Fixed, step);
            return;
        }
    }
}

void ReportPreview::zoomOut()
{
    for (auto it = zoomSteps.rbegin(); it != zoomSteps.rend(); ++it) {
        // Searched from the largest step down, so 1.37 goes to 1.25; at 0.5 or below nothing
        // happens.
        if (*it < m_zoom - 1e-6) {
            setZoom(ZoomMode::Fixed, *it);
            return;
        }
    }
}

void ReportPreview::applyZoom()
{
    // A resize can arrive before the view has been created.
    if (!m_view)
        return;
    const QSizeF paper = m_view->paperPixels(1.0);
    const QSize room = m_scroll->viewport()->size() - QSize(2 * paperGap, 2 * paperGap);
    // Set aside even while the bar is hidden, so its appearing does not make the page too wide.
    // With a viewport of 1000 pixels, a bar of 16 and paper of 794, the zoom is (976 - 16) / 794,
    // about 1.21.
    const double scrollBar = m_scroll->verticalScrollBar()->sizeHint().width();
    // The lower limit keeps the zoom positive when the window is smaller than the gaps and the
    // room turns negative. In fixed mode m_zoom stays as it is.
    if (m_zoomMode == ZoomMode::FitWidth)
        m_zoom = std::max(0.1, (room.width() - scrollBar) / paper.width());
    else if (m_zoomMode == ZoomMode::FitPage)
        m_zoom
            = std::max(0.1, std::min(room.width() / paper.width(), room.height() / paper.height()));
    m_view->fitToZoom();
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The fitting modes depend on the window's size.
    applyZoom();
}

bool ReportPreview::findNext()
{
    return find(true);
}

bool ReportPreview::findPrevious()
{
    return find(false);
}

bool ReportPreview::find(bool forward)
{
    if (!m_store || m_findText->text().isEmpty() || m_waitingForRows)
        return false;
    const bool fromMatch = m_matchPage == m_current;
    const int startOp = fromMatch ? m_matchOp : -1;
    m_status->clear();
    if (findFrom(m_current, startOp, forward, -1))
        return true;
    // Past the end (or the start): around from the other end, up to where it began.
    const int wrapPage = forward ? 0 : INT_MAX;
    if (findFrom(wrapPage, -1, forward, m_current)) {
        m_status->setText(forward
                ? tr("A busca chegou ao fim do relatório e continuou do início.")
                : tr("A busca chegou ao início do relatório e continuou do fim."));
        return true;
    }
    m_status->setText(tr("Texto não encontrado: \"%1\".").arg(m_findText->text()));
    updateMatchCount();
    return false;
}

// Looks from op `op` of page `page` (exclusive; -1 for the page's start) in
// one direction, up to page `stopPage` inclusive (-1: the report's end).
bool ReportPreview::findFrom(int page, int op, bool forward, int stopPage)
{
    const QString wanted = foldedForSearch(m_findText->text());
    if (!forward && page == INT_MAX) {
        layOutAll();
        page = m_store->count() - 1;
    }
    const WaitCursor wait;
    while (page >= 0 && ensurePage(page)) {
        const ReportPage laid = m_store->page(page);
        const int count = int(laid.ops.size());
        int i = op < 0 ? (forward ? 0 : count - 1) : (forward ? op + 1 : op - 1);
        for (; i >= 0 && i < count; i += forward ? 1 : -1) {
            const ReportOp &candidate = laid.ops.at(i);
            if (candidate.kind == ReportOp::Kind::Text
                && foldedForSearch(candidate.text).contains(wanted)) {
                showPage(page);
                m_matchPage = page;
                m_matchOp = i;
                updateMatchCount();
                m_view->update();
                m_scroll->ensureVisible(
                    m_view->markedRect().center().x(), m_view->markedRect().center().y(), 50, 80);
                return true;
            }
        }
        if (page == stopPage)
            return false;
        page += forward ? 1 : -1;
        op = -1;
    }
    return false;
}

// The matches of "Localizar"'s text on a page, up to op `upToOp` included.
int ReportPreview::matchesOn(int page, int upToOp) const
{
    const QString wanted = foldedForSearch(m_findText->text());
    const ReportPage laid = m_store->page(page);
    int matches = 0;
    for (int i = 0; i < laid.ops.size() && i <= upToOp; ++i) {
        const ReportOp &op = laid.ops.at(i);
        if (op.kind == ReportOp::Kind::Text && foldedForSearch(op.text).contains(wanted))
            ++matches;
    }
    return matches;
}

// "3 de 12" beside the box, counted over the pages laid out so far (each
// page once per text searched).
void ReportPreview::updateMatchCount()
{
    if (!m_matchCount)
        return;
    if (!m_store || m_matchPage < 0 || m_findText->text().isEmpty()) {
        m_matchCount->clear();
        return;
    }
    while (m_pageMatches.size() < m_store->count())
        m_pageMatches.append(matchesOn(int(m_pageMatches.size())));
    int before = 0;
    for (int page = 0; page < m_matchPage; ++page)
        before += m_pageMatches.at(page);
    const int place = before + matchesOn(m_matchPage, m_matchOp);
    int all = 0;
    for (const int matches : std::as_const(m_pageMatches))
        all += matches;
    m_matchCount->setText(m_finished
            ? tr("%1 de %2").arg(place).arg(all)
            : tr("%1 de %2 até a página %3").arg(place).arg(all).arg(m_store->count()));
}

QString ReportPreview::matchCountText() const
{
    return m_matchCount ? m_matchCount->text() : QString();
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    const bool textBox
        = watched == m_findText || watched == m_pageNumber || watched->parent() == m_pageNumber;
    if (textBox && isPageShortcutInTextBox(event)) {
        // Swallowed without being accepted: the box never sees the event and cannot claim the key,
        // so Qt goes on to the shortcuts.
        event->ignore();
        return true;
    }
    // The viewport also changes size when a scroll bar comes or goes. The zoom waits for the next
    // turn of the event loop, so the view is not resized in the middle of the scroll area's own
    // layout.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize
        && m_zoomMode != ZoomMode::Fixed)
        QTimer::singleShot(0, this, [this] { krdwidgets::guard([&] { applyZoom(); }); });
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int delta = wheel->angleDelta().y();
        if (wheel->modifiers() & Qt::ControlModifier) {
            krdwidgets::guard([&] { delta > 0 ? zoomIn() : zoomOut(); });
            return true;
        }
        QScrollBar *bar = m_scroll->verticalScrollBar();
        // The wheel scrolls within the page first and turns it at the edge; a page that fits
        // entirely turns at once. Before the end is known there may be a next page, so the turn is
        // tried.
        if (delta < 0 && bar->value() == bar->maximum()
            && (!m_finished || currentPage() < pagesLaidOut())) {
            krdwidgets::guard([&] { turnByWheel(+1); });
            return true;
        }
        if (delta > 0 && bar->value() == bar->minimum() && currentPage() > 1) {
            krdwidgets::guard([&] { turnByWheel(-1); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ReportPreview::turnByWheel(int direction)
{
    const int before = currentPage();
    goToPage(before + direction);
    // showPage() has scrolled to the top. Going backwards, the reader expects the foot of the
    // previous page, unless the page did not change.
    if (direction < 0 && currentPage() != before)
        m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->maximum());
}

void ReportPreview::release()
{
    // The timer goes first, so no slice starts on a layout that is gone; then the layout before
    // the cursor it reads from.
    if (m_background)
        m_background->stop();
    m_layout.reset();
    m_cursor.reset();
    m_store.reset();
}

void ReportPreview::done(int result)
{
    if (m_waitingForRows) {
        m_closeAsked = result;
        return;
    }
    release();
    m_current = -1;
    QDialog::done(result);
}
