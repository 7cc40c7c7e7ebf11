#pragma once

#include "platform/reports/ReportDefinition.h"
#include "platform/reports/ReportPainter.h"
#include "platform/reports/krdreports_export.h"

#include <QGraphicsView>
#include <QList>
#include <QMetaType>
#include <QRectF>
#include <memory>

class QGraphicsScene;

// The report drawn on its page in the designer: the paper at its size and
// orientation with its margins and rulers in millimetres, and the bands as
// strips in print order (title, filters, page header, column headings, each
// group's heading, detail, the groups' footers, totals, summary, page
// footer at the foot). The items and the columns' cells are drawn by the
// engine's painter in the report's font, texts with their expressions and
// fields as [FIELD], so what the page shows is what prints. Items and
// columns past the printable width are drawn in red.
//
// Editing (mouse): a click selects, Ctrl+click adds or removes, a drag over
// the paper selects by area; a selection is dragged to move (on a 1 mm
// grid; Alt moves freely), an item onto another band moves it there, a
// column sideways moves it among the columns; the handles of a selected
// thing (right, bottom, corner) resize it; a band's lower edge is dragged to
// give it a height. Keys: arrows nudge 0.5 mm (Shift 5 mm; columns move one
// place), Delete removes. Ctrl+wheel zooms. A click on what the page draws
// on its own (a group's heading or footer, the totals) is told by
// stripClicked(), for the owner to show where that is edited.
//
// The page never changes the definition it shows: each edit is handed out
// whole through edited(), and the page shows it once the owner gives it
// back with setDefinition() (the designer does so through its undo stack).
class KRDREPORTS_EXPORT ReportDesignerPage : public QGraphicsView
{
    Q_OBJECT
public:
    // A thing on the page that can be selected: an item of a band or a column.
    struct Key
    {
        enum class Role { Item, Column };
        Role role = Role::Item;
        ReportDefinition::BandKind band = ReportDefinition::BandKind::Title;
        int index = -1;
        bool operator==(const Key &other) const = default;
    };

    // A strip of the page, in scene millimetres (x from the paper's edge).
    struct Strip
    {
        enum class Kind { Band, ColumnHeadings, GroupHeader, Detail, GroupFooter, Totals };
        Kind kind = Kind::Band;
        ReportDefinition::BandKind band = ReportDefinition::BandKind::Title; // Kind::Band
        int group = -1; // GroupHeader, GroupFooter
        QString name;
        QRectF rect;
        double itemTop = 0; // where the band's items start (below the filter lines)
    };

    enum class Zoom { FitWidth, FitPage, Actual, Free };

    explicit ReportDesignerPage(QWidget *parent = nullptr);
    ~ReportDesignerPage() override;

    // Draws `def`; the selection is kept where its things still exist.
    void setDefinition(const ReportDefinition &def);
    const ReportDefinition &definition() const { return m_def; }

    QList<Key> selection() const;
    void select(const QList<Key> &keys);

    void setZoom(Zoom zoom);
    Zoom zoom() const { return m_zoom; }
    void zoomBy(double factor);
    double pixelsPerMm() const { return m_pixelsPerMm; }

    const QList<Strip> &strips() const { return m_strips; }
    int stripIndex(Strip::Kind kind,
        ReportDefinition::BandKind band = ReportDefinition::BandKind::Title) const;
    // Where a thing is drawn, in scene millimetres; empty when it is not there.
    QRectF rectOf(const Key &key) const;
    // The viewport point of a scene place (for mouse-driven tests).
    QPoint viewportPointOf(const QPointF &sceneMm) const;

    // Adds `field` where it is dropped: onto the detail or the column
    // headings a column there, onto a band a field item. False when the
    // point is on no strip.
    bool dropField(const QString &field, QMetaType::Type type, const QPoint &viewportPos);
    // Adds `field` as the last column.
    void appendColumn(const QString &field, QMetaType::Type type);

    // The selection lined up on the thing clicked last (or the first):
    // items to its left edge, items or columns to its width.
    void alignLeft();
    void sameWidth();

signals:
    // An edit made on the page: the whole definition after it and what it was.
    void edited(const ReportDefinition &def, const QString &what);
    void selectionChanged();
    // A strip was clicked where it has nothing selectable (a group's heading
    // or footer, the totals): its index in strips().
    void stripClicked(int strip);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    class Element;
    class StripItem;
    enum class Drag { None, Move, Resize, BandHeight, Area };
    enum Handle { HandleRight = 1, HandleBottom = 2, HandleCorner = 3 };

    void rebuild();
    void layOutStrips();
    void addStrip(Strip::Kind kind, const QString &name, double height,
        ReportDefinition::BandKind band = ReportDefinition::BandKind::Title, int group = -1);
    void addElements();
    Element *elementAt(const QPointF &scenePos) const;
    QList<Element *> elementsOf(const Key &key) const;
    QList<Element *> selectedElements() const;
    int handleAt(const Element *element, const QPoint &viewportPos) const;
    int bandEdgeAt(const QPoint &viewportPos) const;
    int bandStripAt(const QPointF &scenePos) const;
    double snapped(double value, Qt::KeyboardModifiers modifiers) const;
    double left() const { return m_def.page.marginLeft; }
    void applyZoom();
    void finishMove(const QPointF &delta, Qt::KeyboardModifiers modifiers);
    void finishResize();
    void finishBandHeight();
    void nudge(double dx, double dy);
    void removeSelection();
    void clickedStrip(const QPointF &scenePos);
    void addColumn(const QString &field, QMetaType::Type type, int at);
    void editAndSelect(const ReportDefinition &def, const QString &what, const QList<Key> &keys);

    QGraphicsScene *m_scene;
    ReportDefinition m_def;
    std::unique_ptr<ReportPainter> m_painter;
    QList<Strip> m_strips;
    QList<Element *> m_elements;
    Zoom m_zoom = Zoom::FitWidth;
    double m_pixelsPerMm = 3;

    Drag m_drag = Drag::None;
    QPointF m_pressScene;
    Element *m_pressed = nullptr;
    int m_handle = 0;
    int m_edgeStrip = -1;
    double m_edgeY = 0; // the dragged band edge, scene mm
    QList<QPair<Element *, QRectF>> m_start; // the dragged elements' places at the press
    QList<Key> m_pendingSelection; // selected once the edit comes back
    Key m_anchor; // what was clicked last: what align and same width follow
    bool m_emitSelection = true;

    friend class Element;
    friend class StripItem;
};
