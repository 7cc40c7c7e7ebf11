/*
 * Paints the progress box over its parent, or as a small window of its own, and keeps mouse input
 * from reaching what lies below. One timer delays the first showing; the other runs only while the
 * box is visible, and each tick advances the frame, polls FormWork for the button's state and
 * repaints the panel. The cancel button only passes a request to FormWork, and the button and
 * status line then reflect what FormWork reports.
 */
#include "services/vrx/BusyOverlay_p.h"
#include "services/vrx/FormWork.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QtMath>

namespace {

constexpr int frameInterval = 33; // milliseconds: about 30 frames a second
constexpr QSize panelSize(300, 170);
constexpr int animationHeight = 50;
constexpr QSize cancelSize(90, 24);

// A gear of `teeth` trapezoid teeth around `centre`, turned by `degrees`.
QPainterPath gearPath(QPointF centre, qreal outer, qreal inner, int teeth, qreal degrees)
{
    QPainterPath path;
    const qreal step = 2 * M_PI / teeth;
    const qreal turn = qDegreesToRadians(degrees);
    for (int i = 0; i < teeth; ++i) {
        const qreal a = turn + i * step;
        // A tooth fills 60% of its step and the line to the next tooth's first corner makes the
        // valley. With 10 teeth a step is 36 degrees, so the corners lie at 0, 5.4, 16.2 and 21.6
        // degrees, the middle two on the outer radius.
        const QList<QPointF> corners = {
            centre + QPointF(qCos(a) * inner, qSin(a) * inner),
            centre + QPointF(qCos(a + step * 0.15) * outer, qSin(a + step * 0.15) * outer),
            centre + QPointF(qCos(a + step * 0.45) * outer, qSin(a + step * 0.45) * outer),
            centre + QPointF(qCos(a + step * 0.6) * inner, qSin(a + step * 0.6) * inner),
        };
        for (const QPointF &corner : corners) {
            if (path.elementCount() == 0)
                path.moveTo(corner);
            else
                path.lineTo(corner);
        }
    }
    path.closeSubpath();
    // Under the path's default odd-even fill, this inner circle becomes a hole for the axle.
    path.addEllipse(centre, inner * 0.35, inner * 0.35);
    return path;
}

void paintMonitor(QPainter &painter, const QRectF &screen, const QColor &colour)
{
    painter.setPen(QPen(colour.darker(160), 1.5));
    painter.setBrush(colour.lighter(170));
    painter.drawRoundedRect(screen, 2, 2);
    painter.drawLine(QPointF(screen.center().x(), screen.bottom()),
        QPointF(screen.center().x(), screen.bottom() + 5));
    painter.drawLine(QPointF(screen.center().x() - 6, screen.bottom() + 5),
        QPointF(screen.center().x() + 6, screen.bottom() + 5));
}

} // namespace

BusyOverlay::BusyOverlay(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("vrxBusyOverlay"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    if (parent) {
        // A child does not follow its parent's size by itself; the filter installed here lets
        // eventFilter repeat this on each resize.
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    } else {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        resize(panelSize);
        if (QScreen *screen = QApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    m_clock.start();
    m_cancel = new QPushButton(tr("Cancelar"), this);
    m_cancel->setObjectName(QStringLiteral("vrxBusyCancel"));
    // Without focus, a click on the button leaves the keyboard focus where the user had it.
    m_cancel->setFocusPolicy(Qt::NoFocus);
    m_cancel->setToolTip(tr("Interromper (Esc)"));
    connect(m_cancel, &QPushButton::clicked, this,
        [] { FormWork::RequestCancel(FormWork::Cancel::User); });
    placeCancelButton();
    FormWork::TakesInputWhileWorking(this);
    m_timer.setInterval(frameInterval);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        ++m_frame;
        followTheWork();
        // Only the panel changes between frames, so the dimmed layer around it is not repainted.
        update(panelRect());
    });
    m_showTimer.setSingleShot(true);
    connect(&m_showTimer, &QTimer::timeout, this, [this] {
        show();
        raise();
    });
    // The frame timer starts only on show, so the button's state is set here for the first
    // appearance.
    followTheWork();
}

void BusyOverlay::setContent(int kind, const QString &caption, const QString &stage)
{
    m_kind = kind;
    m_caption = caption;
    m_stage = stage;
    update();
}

void BusyOverlay::showAfter(int msecs)
{
    // Starting a timer that is already running restarts it, so a repeated call counts the full
    // delay again.
    m_showTimer.start(msecs);
}

void BusyOverlay::dismiss()
{
    // A pending showing has to be stopped too, or the box would appear after it was dismissed.
    m_showTimer.stop();
    hide();
}

// The button is there while a work can be asked to stop, and stays pressed
// once it was.
void BusyOverlay::followTheWork()
{
    m_cancel->setVisible(FormWork::Running());
    m_cancel->setEnabled(!FormWork::Cancelled());
}

void BusyOverlay::placeCancelButton()
{
    // QRect::bottom() is the last row inside the panel: with the panel's top at 0 it is 169, so
    // the button starts at 137, below the status text.
    const QRect panel = panelRect();
    m_cancel->setGeometry(QRect(QPoint(panel.center().x() - cancelSize.width() / 2,
                                    panel.bottom() - cancelSize.height() - 8),
        cancelSize));
}

QString BusyOverlay::statusLine() const
{
    const QString elapsed = QStringLiteral("%1 s").arg(seconds());
    // A cancel request takes precedence over the stage, which would otherwise suggest that the
    // work simply goes on.
    if (FormWork::Cancelled())
        return tr("Cancelando...") + QStringLiteral(" - ") + elapsed;
    if (m_stage.isEmpty())
        return elapsed;
    return m_stage + QStringLiteral(" - ") + elapsed;
}

bool BusyOverlay::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
        // QWidget ignores mouse events by default and Qt would then offer them to the parent, the
        // covered form. Accepting them ends their way here; the cancel button, a child, gets its
        // own first.
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

bool BusyOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placeCancelButton();
    }
    // The base result lets the parent still handle its own resize.
    return QWidget::eventFilter(watched, event);
}

void BusyOverlay::showEvent(QShowEvent *)
{
    m_timer.start();
}

void BusyOverlay::hideEvent(QHideEvent *)
{
    m_timer.stop();
}

QRect BusyOverlay::panelRect() const
{
    QRect panel(QPoint(0, 0), panelSize);
    panel.moveCenter(rect().center());
    return panel;
}

void BusyOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Without a parent the window is no larger than the panel, so there is nothing to dim.
    if (parentWidget())
        painter.fillRect(rect(), QColor(0, 0, 0, 70));

    // The half-pixel inset centres the one-pixel border on whole pixels, which keeps it sharp
    // under antialiasing and inside the widget.
    const QRectF panel = QRectF(panelRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawRoundedRect(panel, 6, 6);

    const QRectF area(panel.left() + 16, panel.top() + 10, panel.width() - 32, animationHeight);
    switch (m_kind) {
    case Connecting:
        paintConnecting(painter, area);
        break;
    case Loading:
        paintLoading(painter, area);
        break;
    default:
        paintProcessing(painter, area);
        break;
    }

    // The rows are stacked from the panel's top: animation to 60.5, caption from 64.5 to 98.5,
    // status line to 116.5.
    const qreal textTop = area.bottom() + 4;
    const QRectF captionRect(panel.left() + 10, textTop, panel.width() - 20, 34);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(captionRect, Qt::AlignCenter | Qt::TextWordWrap, m_caption);
    const QRectF statusRect(panel.left() + 10, captionRect.bottom(), panel.width() - 20, 18);
    painter.setPen(palette().color(QPalette::Dark).darker(130));
    painter.drawText(statusRect, Qt::AlignCenter, statusLine());
}

// Two computers with packets travelling between them along the line.
void BusyOverlay::paintConnecting(QPainter &painter, const QRectF &area) const
{
    const QColor colour = palette().color(QPalette::Highlight);
    const QRectF left(area.left() + 4, area.top() + 6, 34, 24);
    const QRectF right(area.right() - 38, area.top() + 6, 34, 24);
    paintMonitor(painter, left, colour);
    paintMonitor(painter, right, colour);

    const qreal y = left.center().y();
    const qreal from = left.right() + 6;
    const qreal to = right.left() - 6;
    painter.setPen(QPen(palette().color(QPalette::Mid), 2, Qt::DotLine));
    painter.drawLine(QPointF(from, y), QPointF(to, y));
    painter.setPen(Qt::NoPen);
    for (int packet = 0; packet < 3; ++packet) {
        // The packets run a third of the line apart and each crosses in 40 frames, about 1.3
        // seconds; fmod wraps them to the start.
        const qreal t = std::fmod(m_frame / 40.0 + packet / 3.0, 1.0);
        // The direction flips every 120 frames, exactly three crossings. At that moment the first
        // packet is at the far end and the other two swap places, so no jump is seen; another
        // period would need to be a multiple of 40 too.
        const bool outgoing = (m_frame / 120) % 2 == 0;
        const qreal x = outgoing ? from + t * (to - from) : to - t * (to - from);
        painter.setBrush(packet == 0 ? QColor(230, 120, 20) : colour);
        painter.drawRect(QRectF(x - 4, y - 4, 8, 8));
    }
}

// Two meshing gears turning against each other.
void BusyOverlay::paintProcessing(QPainter &painter, const QRectF &area) const
{
    const qreal big = qMin(area.height() / 2.0, 22.0);
    const QPointF first(area.center().x() - big * 0.75, area.center().y());
    const QPointF second(first.x() + big * 1.7, area.center().y() - big * 0.2);
    const qreal degrees = m_frame * 4.0;
    painter.setPen(QPen(QColor(60, 60, 60), 1));
    painter.setBrush(palette().color(QPalette::Highlight));
    painter.drawPath(gearPath(first, big, big * 0.75, 10, degrees));
    painter.setBrush(QColor(230, 150, 40));
    // The factor 10/7 is the ratio of the teeth: 4 degrees forward on the large gear is about 5.7
    // back on the small one, so both pass one tooth in 9 frames. The 12 degrees offset the small
    // gear's teeth.
    painter.drawPath(gearPath(second, big * 0.7, big * 0.5, 7, -degrees * 10.0 / 7.0 + 12));
}

// A row of bars rising and falling in a wave that runs from left to right.
void BusyOverlay::paintLoading(QPainter &painter, const QRectF &area) const
{
    constexpr int bars = 9;
    const qreal gap = 4;
    const qreal width = (area.width() - gap * (bars - 1)) / bars;
    const QColor colour = palette().color(QPalette::Highlight);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < bars; ++i) {
        // The wave stays between 0 and 1. Each bar lags its left neighbour by 0.7 radians, about 3
        // frames, which moves the crest to the right.
        const qreal wave = 0.5 + 0.5 * qSin(m_frame * 0.22 - i * 0.7);
        // The 0.2 base keeps a bar visible at its lowest: in an area 50 high, bars range from 10
        // to 50.
        const qreal height = area.height() * (0.2 + 0.8 * wave);
        const QRectF bar(area.left() + i * (width + gap), area.bottom() - height, width, height);
        painter.setBrush(colour.lighter(100 + int(60 * (1 - wave))));
        painter.drawRoundedRect(bar, 2, 2);
    }
}
