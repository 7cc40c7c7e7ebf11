#include "platform/reports/ReportDesignerPage.h"

#include "platform/reports/ReportDocument.h"
#include "platform/reports/ReportValueFormat.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

using BandKind = ReportDefinition::BandKind;

constexpr double cellPadding = 0.8; // as the engine places a cell's text
constexpr double emptyBandHeight = 4; // an empty band's strip, to drop on
constexpr double rulerDepth = 7; // mm of ruler above and left of the paper
constexpr double gapAfterTitle = 2;
constexpr double gapAfterFilters = 1;
constexpr double gapAfterHeadings = 0.8;
constexpr int handlePixels = 7;
constexpr int edgePixels = 4;
constexpr double minimumPixelsPerMm = 0.5;
constexpr double maximumPixelsPerMm = 40;
const QColor outOfWidth(200, 0, 0);
const QColor selectedColor(0, 90, 200);

ReportOp textOp(
    const QRectF &rect, const QString &text, ReportAlign align, bool bold, double fontSize)
{
    ReportOp op;
    op.rect = rect;
    op.text = text;
    op.align = align;
    op.bold = bold;
    op.fontSize = fontSize;
    return op;
}

QString bandCaption(BandKind kind)
{
    switch (kind) {
    case BandKind::Title:
        return QObject::tr("Título");
    case BandKind::Filters:
        return QObject::tr("Filtros");
    case BandKind::PageHeader:
        return QObject::tr("Cabeçalho de página");
    case BandKind::Summary:
        return QObject::tr("Sumário");
    case BandKind::PageFooter:
        return QObject::tr("Rodapé de página");
    }
    return QString();
}

bool isNumeric(QMetaType::Type type)
{
    return ReportValueFormat::isNumeric(QVariant(QMetaType(type)));
}

// The engine's painter places millimetres by the device's resolution:
// scaled back, its drawing lands on the scene's millimetres.
void paintOps(QPainter *painter, ReportPainter &drawer, const QList<ReportOp> &ops)
{
    ReportPage page;
    page.ops = ops;
    const double dpi = painter->device()->logicalDpiX();
    painter->save();
    painter->scale(25.4 / dpi, 25.4 / dpi);
    drawer.paintPage(page, *painter, dpi, dpi);
    painter->restore();
}

} // namespace

// One selectable thing drawn with the engine's painter: a band item, or one
// of a column's two cells (its heading and its detail cell).
class ReportDesignerPage::Element : public QGraphicsItem
{
public:
    Element(ReportDesignerPage *page, const Key &key, const QRectF &sceneRect, QList<ReportOp> ops,
        bool pastWidth)
        : m_page(page)
        , m_key(key)
        , m_size(sceneRect.size())
        , m_ops(std::move(ops))
        , m_pastWidth(pastWidth)
    {
        setPos(sceneRect.topLeft());
        setFlag(ItemIsSelectable);
        setZValue(1);
    }

    const Key &key() const { return m_key; }
    QRectF sceneBox() const { return QRectF(pos(), m_size); }
    QSizeF size() const { return m_size; }
    void setSize(const QSizeF &size)
    {
        prepareGeometryChange();
        m_size = size;
    }
    bool pastWidth() const { return m_pastWidth; }

    QRectF boundingRect() const override
    {
        const double handle = handlePixels / m_page->pixelsPerMm();
        return QRectF(QPointF(0, 0), m_size).adjusted(-handle, -handle, handle, handle);
    }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const QRectF box(QPointF(0, 0), m_size);
        if (m_pastWidth)
            painter->fillRect(box, QColor(255, 225, 225));
        paintOps(painter, *m_page->m_painter, m_ops);

        QPen frame(
            isSelected() ? selectedColor : (m_pastWidth ? outOfWidth : QColor(170, 170, 170)));
        frame.setCosmetic(true);
        frame.setStyle(isSelected() ? Qt::SolidLine : Qt::DotLine);
        painter->setPen(frame);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(box);
        if (!isSelected())
            return;
        painter->setBrush(selectedColor);
        const QList<QPointF> points = handlePoints();
        for (int h = 0; h < points.size(); ++h) {
            if (h != 1 || hasBottomHandle())
                painter->drawRect(handleRect(points.at(h)));
        }
    }

    QList<QPointF> handlePoints() const
    {
        const QRectF box(QPointF(0, 0), m_size);
        return { QPointF(box.right(), box.center().y()), QPointF(box.center().x(), box.bottom()),
            box.bottomRight() };
    }

    QRectF handleRect(const QPointF &center) const
    {
        const double half = handlePixels / 2.0 / m_page->pixelsPerMm();
        return QRectF(center.x() - half, center.y() - half, 2 * half, 2 * half);
    }

    bool hasBottomHandle() const { return m_key.role == Key::Role::Item; }

private:
    ReportDesignerPage *m_page;
    Key m_key;
    QSizeF m_size;
    QList<ReportOp> m_ops;
    bool m_pastWidth;
};

// A strip's ground: a tint, its name, its lower edge and what the engine
// prints there on its own (filter lines, group headings, totals).
class ReportDesignerPage::StripItem : public QGraphicsItem
{
public:
    StripItem(ReportDesignerPage *page, const Strip &strip, QList<ReportOp> ops, bool tinted)
        : m_page(page)
        , m_rect(strip.rect)
        , m_name(strip.name)
        , m_ops(std::move(ops))
        , m_tinted(tinted)
        , m_draggable(strip.kind == Strip::Kind::Band)
    {
        setZValue(0);
        m_bounds = m_rect.adjusted(0, -1, 0, 1);
        for (const ReportOp &op : std::as_const(m_ops))
            m_bounds |= op.rect.adjusted(-1, -1, 1, 1); // totals may run past the margin
    }

    QRectF boundingRect() const override { return m_bounds; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->fillRect(m_rect, m_tinted ? QColor(246, 248, 252) : QColor(252, 252, 246));
        if (!m_ops.isEmpty())
            paintOps(painter, *m_page->m_painter, m_ops);
        QPen edge(QColor(150, 160, 190));
        edge.setCosmetic(true);
        edge.setStyle(m_draggable ? Qt::DashLine : Qt::DotLine);
        painter->setPen(edge);
        painter->drawLine(m_rect.bottomLeft(), m_rect.bottomRight());
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(16);
        painter->save();
        painter->translate(m_rect.right(), m_rect.top());
        painter->scale(0.125, 0.125); // 16 px: 2 mm
        painter->setFont(font);
        painter->setPen(QColor(120, 130, 160));
        painter->drawText(QRectF(-600, 0, 596, 20), Qt::AlignRight | Qt::AlignTop, m_name);
        painter->restore();
    }

private:
    ReportDesignerPage *m_page;
    QRectF m_rect;
    QString m_name;
    QList<ReportOp> m_ops;
    QRectF m_bounds;
    bool m_tinted;
    bool m_draggable;
};

ReportDesignerPage::ReportDesignerPage(QWidget *parent)
    : QGraphicsView(parent)
    , m_scene(new QGraphicsScene(this))
{
    setScene(m_scene);
    setRenderHint(QPainter::Antialiasing);
    setRenderHint(QPainter::TextAntialiasing);
    setDragMode(QGraphicsView::RubberBandDrag);
    setRubberBandSelectionMode(Qt::IntersectsItemShape);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setFocusPolicy(Qt::StrongFocus);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    connect(m_scene, &QGraphicsScene::selectionChanged, this, [this] {
        if (m_emitSelection)
            emit selectionChanged();
    });
    rebuild();
}

ReportDesignerPage::~ReportDesignerPage()
{
    disconnect(m_scene, nullptr, this, nullptr); // its items go with it, unselected
}

void ReportDesignerPage::setDefinition(const ReportDefinition &def)
{
    const QList<Key> keep = m_pendingSelection.isEmpty() ? selection() : m_pendingSelection;
    m_pendingSelection.clear();
    m_def = def;
    m_emitSelection = false;
    rebuild();
    select(keep);
    m_emitSelection = true;
}

void ReportDesignerPage::rebuild()
{
    m_drag = Drag::None;
    m_pressed = nullptr;
    m_start.clear();
    m_elements.clear();
    m_scene->clear();
    m_painter = std::make_unique<ReportPainter>(
        ReportPageFormat { m_def.page.paperSize(), m_def.page.marginLeft, m_def.fontFamily, {} });
    layOutStrips();
    addElements();
    const QSizeF paper = m_def.page.paperSize();
    double bottom = paper.height();
    for (const Strip &strip : std::as_const(m_strips))
        bottom = std::max(bottom, strip.rect.bottom());
    m_scene->setSceneRect(QRectF(
        -rulerDepth - 3, -rulerDepth - 3, paper.width() + rulerDepth + 6, bottom + rulerDepth + 6));
    applyZoom();
}

void ReportDesignerPage::addStrip(
    Strip::Kind kind, const QString &name, double height, BandKind band, int group)
{
    const double top = m_strips.isEmpty() ? m_def.page.marginTop : m_strips.last().rect.bottom();
    Strip strip;
    strip.kind = kind;
    strip.band = band;
    strip.group = group;
    strip.name = name;
    strip.rect = QRectF(left(), top, m_def.page.contentWidth(), height);
    strip.itemTop = top;
    m_strips.append(strip);
}

// The strips in the order and at the heights the engine prints them on a
// first page; an empty band keeps a thin strip to drop things on.
void ReportDesignerPage::layOutStrips()
{
    m_strips.clear();
    const double row = m_def.rowHeight();
    const auto bandHeight
        = [](const ReportBand &band) { return std::max(band.height(), emptyBandHeight); };
    const auto gap = [this](double height) {
        Strip &last = m_strips.last();
        last.rect.setHeight(last.rect.height() + height);
    };
    const auto filters = [&] {
        qsizetype lines = 0;
        for (const ReportParameter &param : std::as_const(m_def.parameters))
            lines += param.isFilter() ? 1 : 0;
        const double linesHeight = lines * row;
        addStrip(Strip::Kind::Band, bandCaption(BandKind::Filters),
            linesHeight + bandHeight(m_def.filtersBand), BandKind::Filters);
        m_strips.last().itemTop += linesHeight;
    };

    addStrip(Strip::Kind::Band, bandCaption(BandKind::Title), bandHeight(m_def.titleBand),
        BandKind::Title);
    gap(gapAfterTitle);
    if (m_def.filtersBand.shown && m_def.filtersBand.place != ReportFiltersPlace::ReportEnd) {
        filters();
        gap(gapAfterFilters);
    }
    addStrip(Strip::Kind::Band, bandCaption(BandKind::PageHeader), bandHeight(m_def.pageHeaderBand),
        BandKind::PageHeader);
    if (m_def.columnHeaders && !m_def.columns.isEmpty())
        addStrip(Strip::Kind::ColumnHeadings, tr("Títulos das colunas"), row + gapAfterHeadings);
    for (int g = 0; g < m_def.groups.size(); ++g) {
        if (!m_def.groups.at(g).header.isEmpty())
            addStrip(Strip::Kind::GroupHeader,
                tr("Cabeçalho do grupo %1").arg(m_def.groups.at(g).field), row, BandKind::Title, g);
    }
    addStrip(Strip::Kind::Detail, tr("Detalhe"), row);
    for (int g = int(m_def.groups.size()) - 1; g >= 0; --g) {
        if (!m_def.groups.at(g).footer.isEmpty())
            addStrip(Strip::Kind::GroupFooter,
                tr("Rodapé do grupo %1").arg(m_def.groups.at(g).field), row * 1.25, BandKind::Title,
                g);
    }
    if (m_def.hasTotals())
        addStrip(Strip::Kind::Totals, tr("Totais"), row);
    if (m_def.filtersBand.shown && m_def.filtersBand.place == ReportFiltersPlace::ReportEnd)
        filters();
    addStrip(Strip::Kind::Band, bandCaption(BandKind::Summary), bandHeight(m_def.summaryBand),
        BandKind::Summary);

    // The page footer stands at the foot of the page, as printed.
    const double footerHeight = bandHeight(m_def.pageFooterBand);
    const double foot = m_def.page.paperSize().height() - m_def.page.marginBottom - footerHeight;
    const double top = std::max(m_strips.last().rect.bottom(), foot);
    addStrip(
        Strip::Kind::Band, bandCaption(BandKind::PageFooter), footerHeight, BandKind::PageFooter);
    m_strips.last().rect.moveTop(top);
    m_strips.last().itemTop = top;
}

void ReportDesignerPage::addElements()
{
    const double width = m_def.page.contentWidth();
    const double size = m_def.fontSize;
    const double row = m_def.rowHeight();
    QList<double> columnLeft;
    double x = left();
    for (const ReportColumn &column : std::as_const(m_def.columns)) {
        columnLeft.append(x);
        x += column.width;
    }
    const auto cell = [&](qsizetype c, double top) {
        return QRectF(columnLeft.at(c), top, m_def.columns.at(c).width, row);
    };
    const auto local = [](const QRectF &box) {
        return QRectF(cellPadding, 0, box.width() - 2 * cellPadding, box.height());
    };
    const auto totalsOps = [&](double top, const QString &caption) {
        QList<ReportOp> ops;
        qsizetype first = m_def.columns.size();
        for (qsizetype c = 0; c < m_def.columns.size(); ++c) {
            const ReportColumn &column = m_def.columns.at(c);
            if (column.total == ReportTotal::None)
                continue;
            first = std::min(first, c);
            const QRectF box = cell(c, top);
            ops.append(textOp(box.adjusted(cellPadding, 0, -cellPadding, 0),
                (column.total == ReportTotal::Sum ? QStringLiteral("Σ ") : QStringLiteral("# "))
                    + column.field,
                column.align, true, size));
        }
        const double captionWidth
            = first < m_def.columns.size() ? columnLeft.at(first) - left() : width;
        ops.append(textOp(QRectF(left() + cellPadding, top, captionWidth - 2 * cellPadding, row),
            caption, ReportAlign::Left, true, size));
        return ops;
    };

    bool tinted = false;
    for (const Strip &strip : std::as_const(m_strips)) {
        QList<ReportOp> ops;
        const double top = strip.rect.top();
        switch (strip.kind) {
        case Strip::Kind::GroupHeader:
            ops.append(textOp(QRectF(left(), top, width, row), m_def.groups.at(strip.group).header,
                ReportAlign::Left, true, size));
            break;
        case Strip::Kind::GroupFooter:
            ops = totalsOps(top, m_def.groups.at(strip.group).footer);
            break;
        case Strip::Kind::Totals:
            ops = totalsOps(top, m_def.totalCaption);
            break;
        case Strip::Kind::Band:
            if (strip.band == BandKind::Filters) {
                double y = top;
                const double captionWidth = std::min(m_def.filtersBand.captionWidth, width);
                for (const ReportParameter &param : std::as_const(m_def.parameters)) {
                    if (!param.isFilter())
                        continue;
                    ops.append(textOp(QRectF(left(), y, captionWidth - cellPadding, row),
                        (param.caption.isEmpty() ? param.name : param.caption) + u':',
                        ReportAlign::Left, true, size));
                    ops.append(textOp(QRectF(left() + captionWidth, y, width - captionWidth, row),
                        u'{' + param.name + u'}', ReportAlign::Left, false, size));
                    y += row;
                }
            }
            break;
        case Strip::Kind::Detail:
            if (m_def.columns.isEmpty())
                ops.append(textOp(QRectF(left(), top, width, row),
                    tr("Arraste para cá os campos da consulta"), ReportAlign::Center, false, size));
            break;
        case Strip::Kind::ColumnHeadings: {
            ReportOp rule;
            rule.kind = ReportOp::Kind::Line;
            const double right = columnLeft.last() + m_def.columns.last().width;
            rule.rect = QRectF(left(), top + row, right - left(), 0);
            ops.append(rule);
            break;
        }
        }
        m_scene->addItem(new StripItem(this, strip, ops, tinted));
        tinted = !tinted;

        if (strip.kind == Strip::Kind::Band) {
            const ReportBand &band = m_def.band(strip.band);
            for (int i = 0; i < band.items.size(); ++i) {
                const ReportItem &item = band.items.at(i);
                const QRectF box(left() + item.x, strip.itemTop + item.y, item.width, item.height);
                ReportOp op;
                if (item.kind == ReportItem::Kind::Line) {
                    op.kind = ReportOp::Kind::Line;
                    op.rect = QRectF(0, 0, item.width, item.height);
                } else {
                    op = textOp(QRectF(0, 0, item.width, item.height),
                        item.kind == ReportItem::Kind::Field ? u'[' + item.field + u']' : item.text,
                        item.align, item.bold, item.fontSize > 0 ? item.fontSize : size);
                }
                auto *element = new Element(this, Key { Key::Role::Item, strip.band, i }, box,
                    { op }, item.x + item.width > width + 0.01);
                m_scene->addItem(element);
                m_elements.append(element);
            }
        }
        if (strip.kind == Strip::Kind::ColumnHeadings || strip.kind == Strip::Kind::Detail) {
            const bool heading = strip.kind == Strip::Kind::ColumnHeadings;
            for (qsizetype c = 0; c < m_def.columns.size(); ++c) {
                const ReportColumn &column = m_def.columns.at(c);
                const QRectF box = cell(c, top);
                auto *element
                    = new Element(this, Key { Key::Role::Column, BandKind::Title, int(c) }, box,
                        { textOp(local(box), heading ? column.caption : u'[' + column.field + u']',
                            column.align, heading, size) },
                        box.right() > left() + width + 0.01);
                m_scene->addItem(element);
                m_elements.append(element);
            }
        }
    }
}

int ReportDesignerPage::stripIndex(Strip::Kind kind, BandKind band) const
{
    for (int i = 0; i < m_strips.size(); ++i) {
        if (m_strips.at(i).kind == kind
            && (kind != Strip::Kind::Band || m_strips.at(i).band == band))
            return i;
    }
    return -1;
}

QList<ReportDesignerPage::Key> ReportDesignerPage::selection() const
{
    QList<Key> keys;
    for (const Element *element : m_elements) {
        if (element->isSelected() && !keys.contains(element->key()))
            keys.append(element->key());
    }
    return keys;
}

void ReportDesignerPage::select(const QList<Key> &keys)
{
    const bool emitting = std::exchange(m_emitSelection, false);
    m_scene->clearSelection();
    for (Element *element : std::as_const(m_elements))
        element->setSelected(keys.contains(element->key()));
    m_emitSelection = emitting;
    if (emitting)
        emit selectionChanged();
}

QList<ReportDesignerPage::Element *> ReportDesignerPage::elementsOf(const Key &key) const
{
    QList<Element *> found;
    for (Element *element : m_elements) {
        if (element->key() == key)
            found.append(element);
    }
    return found;
}

QList<ReportDesignerPage::Element *> ReportDesignerPage::selectedElements() const
{
    QList<Element *> found;
    for (Element *element : m_elements) {
        if (element->isSelected())
            found.append(element);
    }
    return found;
}

QRectF ReportDesignerPage::rectOf(const Key &key) const
{
    const QList<Element *> found = elementsOf(key);
    return found.isEmpty() ? QRectF() : found.last()->sceneBox();
}

QPoint ReportDesignerPage::viewportPointOf(const QPointF &sceneMm) const
{
    return mapFromScene(sceneMm);
}

ReportDesignerPage::Element *ReportDesignerPage::elementAt(const QPointF &scenePos) const
{
    for (auto it = m_elements.crbegin(); it != m_elements.crend(); ++it) {
        if ((*it)->sceneBox().contains(scenePos))
            return *it;
    }
    return nullptr;
}

int ReportDesignerPage::handleAt(const Element *element, const QPoint &viewportPos) const
{
    if (!element || !element->isSelected())
        return 0;
    const QPointF local = mapToScene(viewportPos) - element->pos();
    const QList<QPointF> points = element->handlePoints();
    static constexpr int kinds[] = { HandleCorner, HandleRight, HandleBottom };
    static constexpr int order[] = { 2, 0, 1 };
    for (int k = 0; k < 3; ++k) {
        if (kinds[k] == HandleBottom && !element->hasBottomHandle())
            continue;
        if (element->handleRect(points.at(order[k])).contains(local))
            return kinds[k];
    }
    return 0;
}

int ReportDesignerPage::bandEdgeAt(const QPoint &viewportPos) const
{
    for (int i = 0; i < m_strips.size(); ++i) {
        const Strip &strip = m_strips.at(i);
        if (strip.kind != Strip::Kind::Band)
            continue;
        const QPoint edge = mapFromScene(QPointF(strip.rect.left(), strip.rect.bottom()));
        const QPoint right = mapFromScene(strip.rect.bottomRight());
        if (std::abs(viewportPos.y() - edge.y()) <= edgePixels && viewportPos.x() >= edge.x()
            && viewportPos.x() <= right.x())
            return i;
    }
    return -1;
}

int ReportDesignerPage::bandStripAt(const QPointF &scenePos) const
{
    for (int i = 0; i < m_strips.size(); ++i) {
        const Strip &strip = m_strips.at(i);
        if (strip.kind == Strip::Kind::Band && scenePos.y() >= strip.rect.top()
            && scenePos.y() < strip.rect.bottom())
            return i;
    }
    return -1;
}

double ReportDesignerPage::snapped(double value, Qt::KeyboardModifiers modifiers) const
{
    if (modifiers & Qt::AltModifier)
        return std::round(value * 10) / 10; // a tenth of a millimetre
    return std::round(value);
}

void ReportDesignerPage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_pressScene = mapToScene(event->position().toPoint());
    m_pressed = elementAt(m_pressScene);
    m_start.clear();
    m_handle = 0;
    // A selected thing's handles come first: they stand over its neighbours.
    for (Element *element : selectedElements()) {
        if (const int handle = handleAt(element, event->position().toPoint()); handle != 0) {
            m_handle = handle;
            m_pressed = element;
            break;
        }
    }
    m_edgeStrip = -1;
    if (m_handle != 0) {
        m_drag = Drag::Resize;
    } else if (const int edge = bandEdgeAt(event->position().toPoint()); edge >= 0) {
        m_drag = Drag::BandHeight;
        m_edgeStrip = edge;
        m_pressed = nullptr;
    } else if (m_pressed) {
        const bool toggle = event->modifiers() & Qt::ControlModifier;
        const Key key = m_pressed->key();
        m_anchor = key;
        QList<Key> keys = selection();
        if (toggle) {
            if (keys.contains(key))
                keys.removeAll(key);
            else
                keys.append(key);
        } else if (!keys.contains(key)) {
            keys = { key };
        }
        select(keys);
        m_drag = keys.contains(key) ? Drag::Move : Drag::None;
    } else {
        m_drag = Drag::Area;
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const QList<Element *> dragged
        = m_drag == Drag::Resize ? elementsOf(m_pressed->key()) : selectedElements();
    for (Element *element : dragged)
        m_start.append({ element, element->sceneBox() });
    event->accept();
}

void ReportDesignerPage::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF scenePos = mapToScene(event->position().toPoint());
    const QPointF delta = scenePos - m_pressScene;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    switch (m_drag) {
    case Drag::Move:
        for (const auto &[element, start] : std::as_const(m_start)) {
            if (element->key().role == Key::Role::Column) {
                element->setPos(start.left() + delta.x(), start.top());
                continue;
            }
            element->setPos(left() + snapped(start.left() - left() + delta.x(), modifiers),
                start.top() + snapped(delta.y(), modifiers));
        }
        break;
    case Drag::Resize:
        for (const auto &[element, start] : std::as_const(m_start)) {
            QSizeF size = start.size();
            if (m_handle & HandleRight)
                size.setWidth(std::max(1.0, snapped(start.width() + delta.x(), modifiers)));
            if (m_handle & HandleBottom)
                size.setHeight(std::max(0.0, snapped(start.height() + delta.y(), modifiers)));
            element->setSize(size);
        }
        break;
    case Drag::BandHeight:
        m_edgeY = snapped(scenePos.y() - m_strips.at(m_edgeStrip).itemTop, modifiers)
            + m_strips.at(m_edgeStrip).itemTop;
        viewport()->update();
        break;
    case Drag::Area:
        QGraphicsView::mouseMoveEvent(event);
        return;
    case Drag::None:
        if (!(event->buttons() & Qt::LeftButton)) {
            const Element *over = elementAt(scenePos);
            const int handle = handleAt(over, event->position().toPoint());
            if (handle == HandleCorner)
                viewport()->setCursor(Qt::SizeFDiagCursor);
            else if (handle == HandleRight)
                viewport()->setCursor(Qt::SizeHorCursor);
            else if (handle == HandleBottom || bandEdgeAt(event->position().toPoint()) >= 0)
                viewport()->setCursor(Qt::SizeVerCursor);
            else
                viewport()->setCursor(over ? Qt::SizeAllCursor : Qt::ArrowCursor);
        }
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    m_scene->update();
    event->accept();
}

void ReportDesignerPage::mouseReleaseEvent(QMouseEvent *event)
{
    const Drag drag = std::exchange(m_drag, Drag::None);
    const QPointF scenePos = mapToScene(event->position().toPoint());
    switch (drag) {
    case Drag::Move:
        if (scenePos != m_pressScene)
            finishMove(scenePos - m_pressScene, event->modifiers());
        break;
    case Drag::Resize:
        finishResize();
        break;
    case Drag::BandHeight:
        m_edgeY = snapped(scenePos.y() - m_strips.at(m_edgeStrip).itemTop, event->modifiers())
            + m_strips.at(m_edgeStrip).itemTop;
        finishBandHeight();
        break;
    case Drag::Area:
        QGraphicsView::mouseReleaseEvent(event);
        if ((mapFromScene(m_pressScene) - event->position().toPoint()).manhattanLength()
            < QApplication::startDragDistance())
            clickedStrip(m_pressScene);
        return;
    case Drag::None:
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    event->accept();
}

void ReportDesignerPage::clickedStrip(const QPointF &scenePos)
{
    for (int i = 0; i < m_strips.size(); ++i) {
        if (m_strips.at(i).kind != Strip::Kind::Band && m_strips.at(i).rect.contains(scenePos)) {
            emit stripClicked(i);
            return;
        }
    }
}

void ReportDesignerPage::editAndSelect(
    const ReportDefinition &def, const QString &what, const QList<Key> &keys)
{
    m_start.clear();
    m_pressed = nullptr;
    m_pendingSelection = keys;
    emit edited(def, what);
    if (!m_pendingSelection.isEmpty()) { // the owner did not take the edit: show the page again
        m_pendingSelection.clear();
        setDefinition(m_def);
    }
}

void ReportDesignerPage::finishMove(const QPointF &delta, Qt::KeyboardModifiers modifiers)
{
    ReportDefinition def = m_def;
    QList<Key> keys;
    // A column moves among the columns: the one pressed, to where its middle is.
    if (m_pressed && m_pressed->key().role == Key::Role::Column) {
        const int from = m_pressed->key().index;
        double middle = m_pressed->sceneBox().center().x();
        for (const auto &[element, start] : std::as_const(m_start)) {
            if (element == m_pressed)
                middle = start.center().x() + delta.x();
        }
        int to = 0;
        double x = left();
        for (int c = 0; c < def.columns.size(); ++c) {
            if (c == from)
                continue;
            if (x + def.columns.at(c).width / 2 < middle)
                ++to;
            x += def.columns.at(c).width;
        }
        if (to == from) {
            setDefinition(m_def);
            return;
        }
        def.columns.move(from, to);
        editAndSelect(def, tr("Mover a coluna %1").arg(def.columns.at(to).field),
            { Key { Key::Role::Column, BandKind::Title, to } });
        return;
    }
    // Items: moved in their band, or into the band under their new top.
    struct Moved
    {
        Key key;
        ReportItem item;
        BandKind target;
    };
    QList<Moved> moved;
    for (const auto &[element, start] : std::as_const(m_start)) {
        const Key key = element->key();
        if (key.role != Key::Role::Item)
            continue;
        const QRectF box = start.translated(delta);
        const int stripAt = bandStripAt(box.topLeft() + QPointF(0, 0.01));
        const Strip &strip = stripAt >= 0 ? m_strips.at(stripAt)
                                          : m_strips.at(stripIndex(Strip::Kind::Band, key.band));
        ReportItem item = def.band(key.band).items.at(key.index);
        // On the grid of the band it lands in.
        item.x = std::max(0.0, snapped(box.left() - left(), modifiers));
        item.y = std::max(0.0, snapped(box.top() - strip.itemTop, modifiers));
        moved.append({ key, item, strip.band });
    }
    std::sort(moved.begin(), moved.end(),
        [](const Moved &a, const Moved &b) { return a.key.index > b.key.index; });
    const auto leftBefore = [&](const Key &key) {
        int count = 0;
        for (const Moved &entry : std::as_const(moved))
            count += entry.target != entry.key.band && entry.key.band == key.band
                && entry.key.index < key.index;
        return count;
    };
    for (const Moved &entry : std::as_const(moved)) {
        if (entry.target == entry.key.band) {
            def.band(entry.key.band).items[entry.key.index] = entry.item;
            keys.append(
                Key { Key::Role::Item, entry.key.band, entry.key.index - leftBefore(entry.key) });
        }
    }
    for (const Moved &entry : std::as_const(moved)) {
        if (entry.target != entry.key.band)
            def.band(entry.key.band).items.removeAt(entry.key.index);
    }
    for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
        if (it->target == it->key.band)
            continue;
        def.band(it->target).items.append(it->item);
        keys.append(
            Key { Key::Role::Item, it->target, int(def.band(it->target).items.size()) - 1 });
    }
    editAndSelect(
        def, moved.size() == 1 ? tr("Mover o item") : tr("Mover %1 itens").arg(moved.size()), keys);
}

void ReportDesignerPage::finishResize()
{
    if (m_start.isEmpty())
        return;
    Element *element = m_start.first().first;
    const Key key = element->key();
    ReportDefinition def = m_def;
    if (key.role == Key::Role::Column) {
        def.columns[key.index].width = element->size().width();
        editAndSelect(
            def, tr("Largura da coluna %1").arg(def.columns.at(key.index).field), { key });
        return;
    }
    ReportItem &item = def.band(key.band).items[key.index];
    item.width = element->size().width();
    item.height = element->size().height();
    editAndSelect(def, tr("Tamanho do item"), { key });
}

void ReportDesignerPage::finishBandHeight()
{
    const Strip &strip = m_strips.at(m_edgeStrip);
    ReportDefinition def = m_def;
    ReportBand &band = def.band(strip.band);
    double lowest = 0;
    for (const ReportItem &item : std::as_const(band.items))
        lowest = std::max(lowest, item.bottom());
    const double height = std::max(0.0, m_edgeY - strip.itemTop);
    band.minHeight = height > lowest ? height : 0;
    if (band.minHeight == m_def.band(strip.band).minHeight) {
        setDefinition(m_def);
        return;
    }
    editAndSelect(def, tr("Altura da faixa %1").arg(strip.name), selection());
}

void ReportDesignerPage::nudge(double dx, double dy)
{
    ReportDefinition def = m_def;
    const QList<Key> keys = selection();
    bool any = false;
    for (const Key &key : keys) {
        if (key.role != Key::Role::Item)
            continue;
        ReportItem &item = def.band(key.band).items[key.index];
        item.x = std::max(0.0, item.x + dx);
        item.y = std::max(0.0, item.y + dy);
        any = true;
    }
    if (any)
        editAndSelect(def, tr("Mover o item"), keys);
}

void ReportDesignerPage::removeSelection()
{
    QList<Key> keys = selection();
    if (keys.isEmpty())
        return;
    std::sort(
        keys.begin(), keys.end(), [](const Key &a, const Key &b) { return a.index > b.index; });
    ReportDefinition def = m_def;
    for (const Key &key : std::as_const(keys)) {
        if (key.role == Key::Role::Column)
            def.columns.removeAt(key.index);
        else
            def.band(key.band).items.removeAt(key.index);
    }
    editAndSelect(def, keys.size() == 1 ? tr("Excluir") : tr("Excluir %1").arg(keys.size()), {});
}

void ReportDesignerPage::keyPressEvent(QKeyEvent *event)
{
    const double step = event->modifiers() & Qt::ShiftModifier ? 5 : 0.5;
    const QList<Key> keys = selection();
    const bool column = keys.size() == 1 && keys.first().role == Key::Role::Column;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (column) {
            const int from = keys.first().index;
            const int to = from + (event->key() == Qt::Key_Left ? -1 : 1);
            if (to >= 0 && to < m_def.columns.size()) {
                ReportDefinition def = m_def;
                def.columns.move(from, to);
                editAndSelect(def, tr("Mover a coluna %1").arg(def.columns.at(to).field),
                    { Key { Key::Role::Column, BandKind::Title, to } });
            }
        } else if (!keys.isEmpty()) {
            nudge(event->key() == Qt::Key_Left ? -step : step, 0);
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (keys.isEmpty())
            QGraphicsView::keyPressEvent(event);
        else
            nudge(0, event->key() == Qt::Key_Up ? -step : step);
        break;
    case Qt::Key_Delete:
        removeSelection();
        break;
    default:
        QGraphicsView::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool ReportDesignerPage::dropField(
    const QString &field, QMetaType::Type type, const QPoint &viewportPos)
{
    const QPointF scenePos = mapToScene(viewportPos);
    for (const Strip &strip : std::as_const(m_strips)) {
        if (scenePos.y() < strip.rect.top() || scenePos.y() >= strip.rect.bottom())
            continue;
        if (strip.kind == Strip::Kind::Detail || strip.kind == Strip::Kind::ColumnHeadings) {
            ReportDefinition def = m_def;
            int at = 0;
            double x = left();
            for (const ReportColumn &column : std::as_const(def.columns)) {
                if (x + column.width / 2 >= scenePos.x())
                    break;
                x += column.width;
                ++at;
            }
            ReportColumn column;
            column.field = field;
            column.caption = field;
            column.align = isNumeric(type) ? ReportAlign::Right : ReportAlign::Left;
            def.columns.insert(at, column);
            editAndSelect(def, tr("Coluna %1").arg(field),
                { Key { Key::Role::Column, BandKind::Title, at } });
            return true;
        }
        if (strip.kind != Strip::Kind::Band)
            return false;
        ReportDefinition def = m_def;
        ReportItem item;
        item.kind = ReportItem::Kind::Field;
        item.field = field;
        item.height = std::round(def.rowHeight() * 10) / 10;
        item.x = std::clamp(std::round(scenePos.x() - left()), 0.0,
            std::max(0.0, def.page.contentWidth() - item.width));
        item.y = std::max(0.0, std::round(scenePos.y() - strip.itemTop));
        item.align = isNumeric(type) ? ReportAlign::Right : ReportAlign::Left;
        ReportBand &band = def.band(strip.band);
        band.items.append(item);
        editAndSelect(def, tr("Campo %1").arg(field),
            { Key { Key::Role::Item, strip.band, int(band.items.size()) - 1 } });
        return true;
    }
    return false;
}

void ReportDesignerPage::appendColumn(const QString &field, QMetaType::Type type)
{
    addColumn(field, type, int(m_def.columns.size()));
}

void ReportDesignerPage::addColumn(const QString &field, QMetaType::Type type, int at)
{
    ReportDefinition def = m_def;
    ReportColumn column;
    column.field = field;
    column.caption = field;
    column.align = isNumeric(type) ? ReportAlign::Right : ReportAlign::Left;
    def.columns.insert(at, column);
    editAndSelect(
        def, tr("Coluna %1").arg(field), { Key { Key::Role::Column, BandKind::Title, at } });
}

void ReportDesignerPage::alignLeft()
{
    const QList<Key> keys = selection();
    const Key anchor = keys.contains(m_anchor) ? m_anchor : keys.value(0);
    if (keys.size() < 2 || anchor.role != Key::Role::Item)
        return;
    ReportDefinition def = m_def;
    const double x = def.band(anchor.band).items.at(anchor.index).x;
    for (const Key &key : keys) {
        if (key.role == Key::Role::Item)
            def.band(key.band).items[key.index].x = x;
    }
    editAndSelect(def, tr("Alinhar à esquerda"), keys);
}

void ReportDesignerPage::sameWidth()
{
    const QList<Key> keys = selection();
    const Key anchor = keys.contains(m_anchor) ? m_anchor : keys.value(0);
    if (keys.size() < 2)
        return;
    ReportDefinition def = m_def;
    const double width = anchor.role == Key::Role::Column
        ? def.columns.at(anchor.index).width
        : def.band(anchor.band).items.at(anchor.index).width;
    for (const Key &key : keys) {
        if (key.role == Key::Role::Column)
            def.columns[key.index].width = width;
        else
            def.band(key.band).items[key.index].width = width;
    }
    editAndSelect(def, tr("Mesma largura"), keys);
}

void ReportDesignerPage::setZoom(Zoom zoom)
{
    m_zoom = zoom;
    applyZoom();
}

void ReportDesignerPage::zoomBy(double factor)
{
    m_zoom = Zoom::Free;
    m_pixelsPerMm = std::clamp(m_pixelsPerMm * factor, minimumPixelsPerMm, maximumPixelsPerMm);
    applyZoom();
}

void ReportDesignerPage::applyZoom()
{
    const QSizeF paper = m_def.page.paperSize() + QSizeF(rulerDepth + 6, rulerDepth + 6);
    const QSize room = viewport()->size() - QSize(4, 4);
    switch (m_zoom) {
    case Zoom::FitWidth:
        m_pixelsPerMm = room.width() / paper.width();
        break;
    case Zoom::FitPage:
        m_pixelsPerMm = std::min(room.width() / paper.width(), room.height() / paper.height());
        break;
    case Zoom::Actual:
        m_pixelsPerMm = logicalDpiX() / 25.4;
        break;
    case Zoom::Free:
        break;
    }
    m_pixelsPerMm = std::clamp(m_pixelsPerMm, minimumPixelsPerMm, maximumPixelsPerMm);
    setTransform(QTransform::fromScale(m_pixelsPerMm, m_pixelsPerMm));
}

void ReportDesignerPage::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    zoomBy(std::pow(1.15, event->angleDelta().y() / 120.0));
    event->accept();
}

void ReportDesignerPage::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    applyZoom();
}

// A band's lower edge while it is dragged.
void ReportDesignerPage::drawForeground(QPainter *painter, const QRectF &)
{
    if (m_drag != Drag::BandHeight || m_edgeStrip < 0)
        return;
    QPen pen(selectedColor);
    pen.setCosmetic(true);
    pen.setWidth(2);
    painter->setPen(pen);
    const QRectF &rect = m_strips.at(m_edgeStrip).rect;
    painter->drawLine(QPointF(rect.left(), m_edgeY), QPointF(rect.right(), m_edgeY));
}

// The desk, the paper with its margins, and the rulers in millimetres.
void ReportDesignerPage::drawBackground(QPainter *painter, const QRectF &rect)
{
    painter->fillRect(rect, QColor(200, 203, 210));
    const QSizeF paper = m_def.page.paperSize();
    const QRectF sheet(QPointF(0, 0), paper);
    painter->fillRect(sheet.translated(0.8, 0.8), QColor(150, 150, 160));
    painter->fillRect(sheet, Qt::white);
    QPen margin(QColor(190, 200, 220));
    margin.setCosmetic(true);
    margin.setStyle(Qt::DashLine);
    painter->setPen(margin);
    painter->drawRect(QRectF(m_def.page.marginLeft, m_def.page.marginTop,
        paper.width() - m_def.page.marginLeft - m_def.page.marginRight,
        paper.height() - m_def.page.marginTop - m_def.page.marginBottom));

    const QRectF top(0, -rulerDepth, paper.width(), rulerDepth - 1);
    const QRectF side(-rulerDepth, 0, rulerDepth - 1, paper.height());
    painter->fillRect(top, QColor(250, 250, 240));
    painter->fillRect(side, QColor(250, 250, 240));
    QPen tick(QColor(80, 80, 80));
    tick.setCosmetic(true);
    painter->setPen(tick);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(20);
    const bool fine = m_pixelsPerMm >= 2;
    const auto label = [&](const QPointF &at, int mm) {
        painter->save();
        painter->translate(at);
        painter->scale(0.1, 0.1); // 20 px: 2 mm
        painter->setFont(font);
        painter->drawText(QPointF(4, 20), QString::number(mm));
        painter->restore();
    };
    for (int mm = 0; mm <= int(paper.width()); ++mm) {
        if (!fine && mm % 5 != 0)
            continue;
        const double length = mm % 10 == 0 ? 4 : (mm % 5 == 0 ? 2.5 : 1.2);
        painter->drawLine(QPointF(mm, top.bottom()), QPointF(mm, top.bottom() - length));
        if (mm % 10 == 0)
            label(QPointF(mm, top.top()), mm);
    }
    for (int mm = 0; mm <= int(paper.height()); ++mm) {
        if (!fine && mm % 5 != 0)
            continue;
        const double length = mm % 10 == 0 ? 4 : (mm % 5 == 0 ? 2.5 : 1.2);
        painter->drawLine(QPointF(side.right(), mm), QPointF(side.right() - length, mm));
        if (mm % 10 == 0)
            label(QPointF(side.left(), mm), mm);
    }
}
