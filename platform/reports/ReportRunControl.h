#pragma once

#include "platform/reports/ReportError.h"
#include "platform/reports/krdreports_export.h"

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// How far a report run has come: the stage, and how much of it is done.
struct KRDREPORTS_EXPORT ReportProgress
{
    // Shown: the output is on screen and waits on the user (an open
    // preview); it is reported once, and nothing after it.
    enum class Stage { Reading, Layout, Writing, Shown };

    Stage stage = Stage::Reading;
    qint64 done = 0; // rows read, pages laid out or pages written
    qint64 total = -1; // -1 while unknown (rows of a query, pages not yet laid out)

    // "Lendo os dados do relatório", "Montando as páginas", "Gerando o arquivo";
    // empty for Shown.
    static QString stageText(Stage stage);
};

// A run that was cancelled through its ReportRunControl. The output file of
// the run is not written (an earlier file of that name stays as it was).
class KRDREPORTS_EXPORT ReportCancelled : public ReportError
{
public:
    ReportCancelled();
};

// Lets the caller of a report run watch and stop it.
//
// The engine calls step() while it works: every 256 rows read from the
// query, for every page laid out, for every page written. step() throws
// ReportCancelled once cancel() has been called, so a run stops within one
// such step (a few milliseconds; the wait for a query's first row is the
// database's and is not cut short). cancel() may be called from any thread,
// or from the progress callback itself.
//
// The progress callback runs on the thread that runs the report (the GUI
// thread for the report component), at the start of each stage and then at
// most every 50 ms. Stages only move forward: outputs that read, lay out and
// write at once (text, CSV) report "Gerando o arquivo" from their first page; a
// preview reports Shown when it opens, and the pages it lays out while open
// report nothing more (they still stop when cancelled). A callback on the GUI
// thread may process events (so that a progress box repaints and its Cancel button works); the
// engine holds no state a re-entered event loop could break, other than the run itself, which must
// not be started again from there.
//
// One control may serve several runs in turn; reset() clears a cancellation
// before the next one. Copies share the cancellation.
class KRDREPORTS_EXPORT ReportRunControl
{
public:
    using ProgressCallback = std::function<void(const ReportProgress &)>;

    ReportRunControl();

    void setProgressCallback(ProgressCallback callback) { m_callback = std::move(callback); }
    void cancel() { m_cancelled->store(true); }
    bool isCancelled() const { return m_cancelled->load(); }
    void reset()
    {
        m_cancelled->store(false);
        m_reported = false;
    }

    // Throws ReportCancelled when cancelled; reports progress when due.
    void step(ReportProgress::Stage stage, qint64 done, qint64 total = -1);

    // While the engine waits for the database: the latest stage reported is
    // reported again when due (at most every 50 ms; not after Shown), so that
    // a progress callback keeps the GUI alive whatever stage waits. Throws
    // ReportCancelled like step().
    void waiting();

    // step() on a control that may be absent.
    static void step(
        ReportRunControl *control, ReportProgress::Stage stage, qint64 done, qint64 total = -1)
    {
        if (control)
            control->step(stage, done, total);
    }

private:
    std::shared_ptr<std::atomic_bool> m_cancelled;
    ProgressCallback m_callback;
    QElapsedTimer m_sinceReport;
    ReportProgress::Stage m_lastStage = ReportProgress::Stage::Reading;
    qint64 m_lastDone = 0;
    qint64 m_lastTotal = -1;
    bool m_reported = false;
};
