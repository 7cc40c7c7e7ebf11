#pragma once

#include "platform/data/TParams.h"
#include "platform/reports/ReportDefinition.h"
#include "platform/reports/krdreports_export.h"

#include <QDateTime>
#include <QImage>
#include <QSqlDatabase>
#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QTimer;

// The designer's live preview: the first pages of the report as edited, laid
// out again by the engine shortly after each edit, from the parameters (and
// so the plan) it was given once. "Atualizar" asks for new parameters (a new
// plan) through ParamsRequested. Without parameters it says how to get them.
// While parameters are asked for (from renewSoon() until renewEnded) the
// designer runs no other preview and a close waits for the request.
class KRDREPORTS_EXPORT ReportDesignerPreview : public QWidget
{
    Q_OBJECT
public:
    explicit ReportDesignerPreview(QWidget *parent = nullptr);

    // Fills `params` (the report's declared ones) for a run; false when none
    // can be had (the reason is then shown). It may throw: the preview then
    // has no parameters and the exception goes on to the caller of renew().
    // Set by the designer's owner.
    std::function<bool(TParams &params, QString &reason)> ParamsRequested;

    void setDatabase(const QSqlDatabase &db) { m_db = db; }
    void setParams(const TParams &params);
    bool hasParams() const { return m_hasParams; }
    void setNow(const QDateTime &now) { m_now = now; }
    void setPageCount(int pages) { m_pagesShown = pages; }

    // Lays the pages out again soon (edits in a quick row make one refresh).
    void schedule(const ReportDefinition &def);
    // Lays the pages out now; what failed is shown in place of the pages.
    void refresh();
    // Asks for new parameters through ParamsRequested, then refreshes.
    void renew();
    // renew() from the event loop (errors reported by the platform's guard);
    // renewing() from now on. The designer asks so as it opens.
    void renewSoon();
    // Forgets a renewSoon() that has not started; false when none waits.
    bool dropPendingRenew();
    bool renewing() const { return m_renewPending || m_renewRunning; }

    const QImage &image() const { return m_image; }
    QString message() const;
    int pagesLaidOut() const { return m_pagesLaidOut; }
    double lastRefreshMs() const { return m_lastMs; }

signals:
    void refreshed();
    // A renew() has ended, with parameters or without.
    void renewEnded();

private:
    void showMessage(const QString &message);

    QSqlDatabase m_db;
    TParams m_params;
    bool m_hasParams = false;
    bool m_renewPending = false;
    bool m_renewRunning = false;
    ReportDefinition m_def;
    QDateTime m_now;
    int m_pagesShown = 2;
    QImage m_image;
    int m_pagesLaidOut = 0;
    double m_lastMs = 0;
    QTimer *m_timer;
    QLabel *m_pageLabel;
    QLabel *m_status;
    QScrollArea *m_scroll;
};
