#include "platform/reports/ReportLayout.h"

#include "platform/data/TParams.h"
#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportError.h"
#include "platform/reports/ReportExpression.h"
#include "platform/reports/ReportRunControl.h"
#include "platform/reports/ReportValueFormat.h"

#include <limits>

namespace {

constexpr double cellPadding = 0.8; // mm between a column's edge and its text
constexpr int linesPerPiece = 64; // continuous layout: lines handed out at a time

struct Totals
{
    QList<double> sums;
    QList<qlonglong> counts;

    explicit Totals(qsizetype columns = 0)
        : sums(columns, 0.0)
        , counts(columns, 0)
    { }
};

} // namespace

class ReportLayout::Builder
{
public:
    Builder(const ReportDefinition &def, ReportCursor &rows, const TParams &params, bool paged)
        : m_def(def)
        , m_rows(rows)
        , m_params(params)
        , m_now(QDateTime::currentDateTime())
        , m_locale(QLocale::Portuguese, QLocale::Brazil)
        , m_paged(paged)
    {
        m_rowHeight = def.rowHeight();
        m_footerHeight = paged ? def.pageFooterBand.height() : 0;
        m_pageBottom = paged ? def.page.paperSize().height() - def.page.marginBottom
                             : std::numeric_limits<double>::max();
        bindFields();
        m_groupTotals = QList<Totals>(m_def.groups.size(), Totals(m_def.columns.size()));
        m_reportTotals = Totals(m_def.columns.size());
    }

    void setNow(const QDateTime &now) { m_now = now; }
    void setLocale(const QLocale &locale) { m_locale = locale; }
    void setRunControl(ReportRunControl *control) { m_control = control; }
    int pagesLaidOut() const { return m_pagesDone; }
    bool atEnd() const { return m_finished && m_ready.isEmpty(); }

    ReportPageFormat format() const
    {
        return { m_def.page.paperSize(), m_def.page.marginLeft, m_def.fontFamily };
    }

    bool nextPage(ReportPage &page)
    {
        while (m_ready.isEmpty() && !m_finished)
            advance();
        if (m_ready.isEmpty())
            return false;
        page = m_ready.takeFirst();
        if (m_paged || page.number > m_pagesDone)
            m_pagesDone = page.number;
        ReportRunControl::step(m_control, ReportProgress::Stage::Layout, m_pagesDone);
        return true;
    }

private:
    // Field positions of columns and groups in the rows.
    void bindFields()
    {
        for (const ReportColumn &column : m_def.columns)
            m_columnField.append(requiredField(column.field, QStringLiteral("coluna")));
        for (const ReportGroup &group : m_def.groups)
            m_groupField.append(requiredField(group.field, QStringLiteral("grupo")));
        for (auto kind :
            { ReportDefinition::BandKind::Title, ReportDefinition::BandKind::PageHeader,
                ReportDefinition::BandKind::Summary, ReportDefinition::BandKind::PageFooter }) {
            for (const ReportItem &item : m_def.band(kind).items) {
                if (item.kind == ReportItem::Kind::Field && !resolve(item.field))
                    requiredField(item.field,
                        QStringLiteral("item da faixa %1").arg(ReportDefinition::bandName(kind)));
            }
        }
        double x = left();
        for (const ReportColumn &column : m_def.columns) {
            m_columnLeft.append(x);
            x += column.width;
        }
    }

    int requiredField(const QString &field, const QString &where) const
    {
        const int index = m_rows.fieldIndex(field);
        if (index < 0)
            throw ReportError(
                QStringLiteral("O campo %1 (%2) não existe no resultado da consulta do relatório. "
                               "Campos disponíveis: %3.")
                    .arg(field, where, m_rows.fields().join(QStringLiteral(", "))));
        return index;
    }

    double left() const { return m_def.page.marginLeft; }
    double width() const { return m_def.page.contentWidth(); }

    // One row of the cursor, or the report's end.
    void advance()
    {
        QVariantList row;
        if (!m_rows.next(row)) {
            finish();
            return;
        }
        const qsizetype levels = m_def.groups.size();
        qsizetype changed = 0;
        if (m_hasPrevious) {
            changed = levels;
            for (qsizetype level = 0; level < levels; ++level) {
                const int f = m_groupField.at(level);
                if (row.at(f) != m_previous.at(f)) {
                    changed = level;
                    break;
                }
            }
            for (qsizetype level = levels - 1; level >= changed; --level)
                groupFooter(level, m_previous);
        }
        for (qsizetype level = changed; level < levels; ++level)
            groupHeader(level, row);
        detailRow(row);
        m_previous = std::move(row);
        m_hasPrevious = true;
        if (!m_paged && m_linesInPiece >= linesPerPiece)
            handOutPiece();
    }

    void finish()
    {
        if (!m_hasPrevious) {
            ensureRoom(m_rowHeight);
            addText(QRectF(left(), m_y, width(), m_rowHeight), m_def.noDataText,
                ReportAlign::Center, false);
            m_y += m_rowHeight;
        } else {
            for (qsizetype level = m_def.groups.size() - 1; level >= 0; --level)
                groupFooter(level, m_previous);
        }
        summary();
        closePage();
        m_finished = true;
    }

    void groupHeader(qsizetype level, const QVariantList &row)
    {
        const ReportGroup &group = m_def.groups.at(level);
        if (group.newPage && m_pageHasBody) {
            closePage();
            openPage();
        }
        if (group.header.isEmpty())
            return;
        ensureRoom(2 * m_rowHeight); // the header with at least one line under it
        m_row = &row;
        addText(QRectF(left(), m_y, width(), m_rowHeight), evaluate(group.header),
            ReportAlign::Left, true);
        m_row = nullptr;
        advanceLine(m_rowHeight);
    }

    void detailRow(const QVariantList &row)
    {
        ensureRoom(m_rowHeight);
        for (qsizetype c = 0; c < m_def.columns.size(); ++c) {
            const ReportColumn &column = m_def.columns.at(c);
            const QVariant &value = row.at(m_columnField.at(c));
            addText(cellRect(c), ReportValueFormat::format(value, column.format, m_locale),
                column.align, false);
            accumulate(c, value);
        }
        advanceLine(m_rowHeight);
        m_pageHasBody = true;
    }

    void advanceLine(double height)
    {
        m_y += height;
        ++m_linesInPiece;
    }

    void accumulate(qsizetype column, const QVariant &value)
    {
        if (value.isNull() || m_def.columns.at(column).total == ReportTotal::None)
            return;
        const double number = value.toDouble();
        m_reportTotals.sums[column] += number;
        m_reportTotals.counts[column] += 1;
        for (Totals &totals : m_groupTotals) {
            totals.sums[column] += number;
            totals.counts[column] += 1;
        }
    }

    void groupFooter(qsizetype level, const QVariantList &lastRow)
    {
        const ReportGroup &group = m_def.groups.at(level);
        if (!group.footer.isEmpty()) {
            m_row = &lastRow;
            totalsLine(evaluate(group.footer), m_groupTotals.at(level));
            m_row = nullptr;
            m_y += m_rowHeight * 0.25;
        }
        m_groupTotals[level] = Totals(m_def.columns.size());
    }

    // A line of totals under their columns, its caption before the first of them.
    void totalsLine(const QString &caption, const Totals &totals)
    {
        ensureRoom(m_rowHeight);
        qsizetype firstTotal = m_def.columns.size();
        for (qsizetype c = 0; c < m_def.columns.size(); ++c) {
            if (m_def.columns.at(c).total != ReportTotal::None) {
                firstTotal = std::min(firstTotal, c);
                const ReportColumn &column = m_def.columns.at(c);
                const QString text = column.total == ReportTotal::Sum
                    ? ReportValueFormat::format(totals.sums.at(c), column.format, m_locale)
                    : ReportValueFormat::format(totals.counts.at(c), QString(), m_locale);
                addText(cellRect(c), text, column.align, true);
                addLine(QRectF(m_columnLeft.at(c), m_y, column.width, 0));
            }
        }
        const double captionWidth
            = firstTotal < m_def.columns.size() ? m_columnLeft.at(firstTotal) - left() : width();
        if (!caption.isEmpty() && captionWidth > 0)
            addText(QRectF(left() + cellPadding, m_y, captionWidth - 2 * cellPadding, m_rowHeight),
                caption, ReportAlign::Left, true);
        advanceLine(m_rowHeight);
        m_pageHasBody = true;
    }

    void summary()
    {
        if (m_hasPrevious && m_def.hasTotals())
            totalsLine(m_def.totalCaption, m_reportTotals);
        const double height = m_def.summaryBand.height();
        if (height > 0) {
            ensureRoom(height);
            placeBand(m_def.summaryBand);
        }
    }

    void ensureRoom(double height)
    {
        if (!m_pageOpen) {
            openPage();
        } else if (m_pageHasBody && m_y + height > bodyBottom()) {
            closePage();
            openPage();
        }
    }

    double bodyBottom() const { return m_pageBottom - m_footerHeight; }

    void openPage()
    {
        m_page = ReportPage();
        m_page.number = ++m_pagesOpened;
        m_pageOpen = true;
        m_pageHasBody = false;
        m_y = m_def.page.marginTop;
        if (m_page.number == 1 && m_def.titleBand.height() > 0) {
            placeBand(m_def.titleBand);
            m_y += 2;
        }
        if (m_def.pageHeaderBand.height() > 0)
            placeBand(m_def.pageHeaderBand);
        if (m_def.columnHeaders && !m_def.columns.isEmpty())
            columnCaptions();
    }

    void closePage()
    {
        if (!m_pageOpen)
            return;
        if (m_paged && m_footerHeight > 0) {
            m_y = bodyBottom();
            placeBand(m_def.pageFooterBand);
        }
        m_pageOpen = false;
        handOutPiece();
    }

    // The page (paged layout) or the lines laid out since the last piece.
    void handOutPiece()
    {
        m_page.flowEnd = m_y;
        m_linesInPiece = 0;
        m_ready.append(m_page);
        m_page.ops.clear();
    }

    void columnCaptions()
    {
        for (qsizetype c = 0; c < m_def.columns.size(); ++c)
            addText(cellRect(c), m_def.columns.at(c).caption, m_def.columns.at(c).align, true);
        m_y += m_rowHeight;
        const double right = m_columnLeft.last() + m_def.columns.last().width;
        addLine(QRectF(left(), m_y, right - left(), 0));
        m_y += 0.8;
    }

    void placeBand(const ReportBand &band)
    {
        for (const ReportItem &item : band.items) {
            const QRectF rect(left() + item.x, m_y + item.y, item.width, item.height);
            switch (item.kind) {
            case ReportItem::Kind::Line:
                addLine(rect);
                break;
            case ReportItem::Kind::Text:
                addText(rect, evaluate(item.text), item.align, item.bold, item.fontSize);
                break;
            case ReportItem::Kind::Field: {
                const std::optional<QVariant> value = resolve(item.field);
                addText(rect,
                    value ? ReportValueFormat::format(*value, item.format, m_locale) : QString(),
                    item.align, item.bold, item.fontSize);
                break;
            }
            }
        }
        m_y += band.height();
    }

    QRectF cellRect(qsizetype column) const
    {
        return QRectF(m_columnLeft.at(column) + cellPadding, m_y,
            m_def.columns.at(column).width - 2 * cellPadding, m_rowHeight);
    }

    void addText(
        const QRectF &rect, const QString &text, ReportAlign align, bool bold, double fontSize = 0)
    {
        if (text.isEmpty())
            return;
        ReportOp op;
        op.kind = ReportOp::Kind::Text;
        op.rect = rect;
        op.text = text;
        op.align = align;
        op.bold = bold;
        op.fontSize = fontSize > 0 ? fontSize : m_def.fontSize;
        m_page.ops.append(std::move(op));
    }

    void addLine(const QRectF &rect)
    {
        ReportOp op;
        op.kind = ReportOp::Kind::Line;
        op.rect = rect;
        m_page.ops.append(std::move(op));
    }

    QString evaluate(const QString &text) const
    {
        return ReportExpression::evaluate(
            text, [this](const QString &name) { return resolve(name); }, m_locale);
    }

    std::optional<QVariant> resolve(const QString &name) const
    {
        const QString key = name.toUpper();
        if (key == QLatin1String("PAGE"))
            return QVariant(m_page.number);
        if (key == QLatin1String("PAGES"))
            return QVariant(ReportPage::pageCountMark());
        if (key == QLatin1String("DATE"))
            return QVariant(m_now.date().toString(QStringLiteral("dd/MM/yyyy")));
        if (key == QLatin1String("TIME"))
            return QVariant(m_now.time().toString(QStringLiteral("HH:mm")));
        if (key == QLatin1String("TITLE"))
            return QVariant(m_def.title);
        if (m_def.findParameter(key)) {
            const TParam *param = m_params.FindParam(key);
            return param ? param->Value() : QVariant();
        }
        const int field = m_rows.fieldIndex(key);
        if (field >= 0)
            return m_row ? m_row->at(field) : QVariant();
        const qsizetype dot = key.indexOf(u'.');
        if (dot > 0) {
            const auto lookup = m_rows.lookups().constFind(key.left(dot));
            if (lookup != m_rows.lookups().constEnd() && lookup->contains(key.mid(dot + 1)))
                return lookup->value(key.mid(dot + 1));
        }
        return std::nullopt;
    }

    const ReportDefinition &m_def;
    ReportCursor &m_rows;
    const TParams &m_params;
    QDateTime m_now;
    QLocale m_locale;
    const bool m_paged;
    ReportRunControl *m_control = nullptr;

    QList<int> m_columnField;
    QList<int> m_groupField;
    QList<double> m_columnLeft;
    QList<Totals> m_groupTotals;
    Totals m_reportTotals;
    QVariantList m_previous;
    bool m_hasPrevious = false;
    const QVariantList *m_row = nullptr;

    ReportPage m_page;
    QList<ReportPage> m_ready;
    int m_pagesOpened = 0;
    int m_pagesDone = 0;
    int m_linesInPiece = 0;
    double m_rowHeight = 0;
    double m_footerHeight = 0;
    double m_pageBottom = 0;
    double m_y = 0;
    bool m_pageOpen = false;
    bool m_pageHasBody = false;
    bool m_finished = false;
};

ReportLayout::ReportLayout(
    const ReportDefinition &def, ReportCursor &rows, const TParams &params, Mode mode)
    : m_builder(std::make_unique<Builder>(def, rows, params, mode == Mode::Paged))
{ }

ReportLayout::~ReportLayout() = default;

void ReportLayout::setNow(const QDateTime &now)
{
    m_builder->setNow(now);
}

void ReportLayout::setLocale(const QLocale &locale)
{
    m_builder->setLocale(locale);
}

void ReportLayout::setRunControl(ReportRunControl *control)
{
    m_builder->setRunControl(control);
}

ReportPageFormat ReportLayout::format() const
{
    return m_builder->format();
}

bool ReportLayout::nextPage(ReportPage &page)
{
    return m_builder->nextPage(page);
}

bool ReportLayout::atEnd() const
{
    return m_builder->atEnd();
}

int ReportLayout::pagesLaidOut() const
{
    return m_builder->pagesLaidOut();
}
