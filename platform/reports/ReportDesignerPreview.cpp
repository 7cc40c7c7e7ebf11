#include "platform/reports/ReportDesignerPreview.h"

#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportError.h"
#include "platform/reports/ReportLayout.h"
#include "platform/reports/ReportPainter.h"
#include "platform/widgets/WidgetGuard.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {

constexpr int settleMs = 120; // edits closer than this make one refresh
constexpr double smallestDpi = 30; // pixels per inch of the pages shown, at least
constexpr double largestDpi = 150;
constexpr int pageGap = 8;

} // namespace

ReportDesignerPreview::ReportDesignerPreview(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
    , m_pageLabel(new QLabel(this))
    , m_status(new QLabel(this))
    , m_scroll(new QScrollArea(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(settleMs);
    connect(m_timer, &QTimer::timeout, this, [this] { krdwidgets::guard([this] { refresh(); }); });
    m_pageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setWidget(m_pageLabel);
    m_scroll->setWidgetResizable(true);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_status->setWordWrap(true);
    auto *renewButton = new QPushButton(tr("Atualizar"), this);
    renewButton->setAutoDefault(false);
    renewButton->setToolTip(
        tr("Lê de novo os dados do relatório com os filtros da tela (um novo plano)"));
    connect(renewButton, &QPushButton::clicked, this,
        [this] { krdwidgets::guard([this] { renew(); }); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_status);
    layout->addWidget(renewButton);
    showMessage(tr("Tecle \"Atualizar\" para ver aqui as primeiras páginas com os dados, a cada "
                   "alteração."));
}

void ReportDesignerPreview::setParams(const TParams &params)
{
    m_params = params;
    m_hasParams = true;
}

QString ReportDesignerPreview::message() const
{
    return m_status->text();
}

void ReportDesignerPreview::showMessage(const QString &message)
{
    m_status->setText(message);
}

void ReportDesignerPreview::schedule(const ReportDefinition &def)
{
    m_def = def;
    if (m_hasParams)
        m_timer->start();
}

void ReportDesignerPreview::renewSoon()
{
    if (m_renewPending)
        return;
    m_renewPending = true;
    showMessage(tr("Lendo os dados do relatório com os filtros da tela..."));
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (std::exchange(m_renewPending, false))
                krdwidgets::guard([this] { renew(); });
        },
        Qt::QueuedConnection);
}

bool ReportDesignerPreview::dropPendingRenew()
{
    if (!std::exchange(m_renewPending, false))
        return false;
    showMessage(tr("Tecle \"Atualizar\" para ver aqui as primeiras páginas com os dados, a cada "
                   "alteração."));
    return true;
}

void ReportDesignerPreview::renew()
{
    if (!ParamsRequested) {
        showMessage(tr("A visualização com dados não está disponível aqui: use Visualizar (F8)."));
        return;
    }
    m_renewRunning = true;
    const auto ended = qScopeGuard([this] {
        m_renewRunning = false;
        emit renewEnded();
    });
    TParams params = m_def.declaredParams();
    QString reason;
    bool given = false;
    try {
        given = ParamsRequested(params, reason);
    } catch (...) {
        m_hasParams = false;
        showMessage(tr("Sem os dados do relatório: tecle \"Atualizar\" para pedi-los de novo."));
        throw;
    }
    if (!given) {
        m_hasParams = false;
        showMessage(reason.isEmpty() ? tr("Visualização cancelada.") : reason);
        return;
    }
    setParams(params);
    refresh();
}

void ReportDesignerPreview::refresh()
{
    m_timer->stop();
    if (!m_hasParams)
        return;
    QElapsedTimer clock;
    clock.start();
    QList<ReportPage> pages;
    ReportPageFormat format;
    try {
        ReportCursor cursor(m_def, m_params, m_db);
        ReportLayout layout(m_def, cursor, m_params);
        layout.setNow(m_now.isValid() ? m_now : QDateTime::currentDateTime());
        format = layout.format();
        ReportPage page;
        while (pages.size() < m_pagesShown && layout.nextPage(page))
            pages.append(
                page.hasPageCountMark() ? page.withPageCount(QStringLiteral("...")) : page);
    } catch (const ReportError &error) {
        m_pagesLaidOut = 0;
        m_image = QImage();
        m_pageLabel->clear();
        showMessage(error.message());
        emit refreshed();
        return;
    }
    // As wide as the pane shows.
    const double previewDpi
        = std::clamp((m_scroll->viewport()->width() - 4) * 25.4 / format.paperSize.width(),
            smallestDpi, largestDpi);
    const QSize pageSize(qRound(format.paperSize.width() / 25.4 * previewDpi),
        qRound(format.paperSize.height() / 25.4 * previewDpi));
    m_image = QImage(
        pageSize.width(), int(pages.size()) * (pageSize.height() + pageGap), QImage::Format_RGB32);
    m_image.fill(QColor(160, 160, 165));
    m_image.setDotsPerMeterX(qRound(previewDpi / 0.0254));
    m_image.setDotsPerMeterY(qRound(previewDpi / 0.0254));
    {
        QPainter painter(&m_image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        ReportPainter drawer(format);
        for (int p = 0; p < pages.size(); ++p) {
            painter.save();
            painter.translate(0, p * (pageSize.height() + pageGap));
            painter.fillRect(QRect(QPoint(0, 0), pageSize), Qt::white);
            drawer.paintPage(pages.at(p), painter, previewDpi, previewDpi);
            painter.restore();
        }
    }
    m_pageLabel->setPixmap(QPixmap::fromImage(m_image));
    m_pagesLaidOut = int(pages.size());
    m_lastMs = clock.nsecsElapsed() / 1e6;
    showMessage(
        tr("Primeiras %1 página(s), montadas em %2 ms.").arg(m_pagesLaidOut).arg(qRound(m_lastMs)));
    emit refreshed();
}
