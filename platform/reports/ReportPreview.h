#pragma once

#include "platform/data/TParams.h"
#include "platform/reports/ReportDefinition.h"
#include "platform/reports/ReportDocument.h"
#include "platform/reports/krdreports_export.h"

#include <QDateTime>
#include <QDialog>
#include <climits>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;
class QTimer;
class ReportCursor;
class ReportLayout;
class ReportPageStore;
class ReportPageView;
class ReportRunControl;
class ReportSavedNotice;

// The pages of a report on screen. It opens on page 1 as soon as that page
// is laid out and lays out the rest in slices while the user looks (or at
// once as far as a command needs: a page asked for, the last page, a search);
// until the last page is known the count reads "de ...". Pages go to a
// ReportPageStore, so memory stays flat however long the report.
//
// Keys: PgDn/PgUp next and previous page, Home/End (also with Ctrl) first
// and last; in the "Localizar" and page boxes PgDn/PgUp and Ctrl+Home/Ctrl+End
// turn pages too while Home/End move in the text. Ctrl+G the page number box
// (Enter goes there), Ctrl+F "Localizar", F3/Enter next match and Shift+F3/Shift+Enter previous,
// Ctrl++/Ctrl+- and Ctrl+wheel zoom in steps, Ctrl+P print, Ctrl+S export
// ("Exportar": the report to a file from the run on screen), Esc close. The
// wheel scrolls the page and, past its end, turns it. Zoom choices: fit
// width, fit page, 50 % to 400 %.
//
// Closing releases everything it held (cursor, layout, stored pages) at once,
// before the dialog itself goes away; ReportPageStore::pagesHeld() and
// ReportCursor::openCount() account for it.
class KRDREPORTS_EXPORT ReportPreview : public QDialog
{
    Q_OBJECT
public:
    enum class ZoomMode { FitWidth, FitPage, Fixed };

    // Takes the open cursor of the run; lays out the first page before
    // returning (throws ReportError when that fails). With `control`, the
    // pages are laid out under it (ReportRunControl: progress and stop).
    ReportPreview(const ReportDefinition &def, const TParams &params,
        std::unique_ptr<ReportCursor> cursor, const QDateTime &now, QWidget *parent = nullptr,
        ReportRunControl *control = nullptr);
    ~ReportPreview() override;

    // Whether pages are laid out in the background while the preview is idle
    // (default true); without it only on demand.
    void setBackgroundLayout(bool on);

    int currentPage() const { return m_current + 1; } // 1-based; 0 when released
    int pagesLaidOut() const;
    bool pageCountKnown() const;
    void goToPage(int number); // lays out as far as needed; clamped to the last page

    ZoomMode zoomMode() const { return m_zoomMode; }
    double zoomFactor() const { return m_zoom; } // 1.0 is the paper's real size
    void setZoom(ZoomMode mode, double factor = 1.0);
    void zoomIn();
    void zoomOut();

    // Searches "Localizar"'s text from the match shown (or the current page's
    // top) on, laying out further pages as needed, and past the end from the
    // first page; shows the page of the match and marks it. Letter case and
    // accents are ignored ("acem" finds "Acém"). False when the text is
    // nowhere (the status line says so). Beside the box, the match's place
    // among all: "3 de 12", or "3 de 12 até a página 40" while pages are still
    // to be laid out.
    bool findNext();
    bool findPrevious();
    QString statusText() const;
    QString matchCountText() const;

    // Every page laid out (for printing); the pages and their format.
    void layOutAll();
    const ReportPageStore *pages() const { return m_store.get(); }
    ReportPageFormat format() const { return m_format; }
    // Every page of the report is laid out, none missing by a failure.
    bool complete() const { return m_store && m_finished && !m_failed; }

    // Tells, in a bar over the pages that leaves the preview usable, that
    // `fileName` was saved, with "Abrir" and "Mostrar na pasta".
    void showSavedFile(const QString &fileName);
    ReportSavedNotice *savedNotice() const { return m_savedNotice; }

    // The page as shown (page count in place or "...") and the marked text
    // on it (-1 for none): for the page view.
    ReportPage shownPage() const;
    int markedOp() const;

signals:
    void printRequested();
    void exportRequested();

protected:
    void done(int result) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets();
    void buildActions();
    bool rowsReady() const;
    void waitForRows();
    bool layOutOne();
    void layOutSlice();
    bool ensurePage(int index);
    void release();
    void showPage(int index);
    void updateCount();
    void applyZoom();
    void zoomChosen(int index);
    bool find(bool forward);
    bool findFrom(int page, int op, bool forward, int stopPage);
    int matchesOn(int page, int upToOp = INT_MAX) const;
    void updateMatchCount();
    void turnByWheel(int direction);
    void fail(const std::exception &error);

    ReportDefinition m_def;
    TParams m_params;
    std::unique_ptr<ReportCursor> m_cursor;
    std::unique_ptr<ReportLayout> m_layout;
    std::unique_ptr<ReportPageStore> m_store;
    ReportPageFormat m_format;
    QTimer *m_background = nullptr;
    bool m_backgroundOn = true;
    bool m_finished = false;
    bool m_failed = false;
    // A command waits for rows and processes events meanwhile: no other
    // layout may start, and a close waits for the wait to stop.
    bool m_waitingForRows = false;
    std::optional<int> m_closeAsked;
    int m_laidOut = 0;
    int m_current = 0;
    int m_matchPage = -1;
    int m_matchOp = -1;
    QList<int> m_pageMatches; // matches of the text searched, per page laid out
    ZoomMode m_zoomMode = ZoomMode::FitWidth;
    double m_zoom = 1.0;

    QSpinBox *m_pageNumber = nullptr;
    QLabel *m_pageCount = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QLineEdit *m_findText = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_matchCount = nullptr;
    ReportSavedNotice *m_savedNotice = nullptr;
    QScrollArea *m_scroll = nullptr;
    ReportPageView *m_view = nullptr;

    friend class ReportPageView;
};
