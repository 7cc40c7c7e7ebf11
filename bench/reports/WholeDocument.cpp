// Today's whole-document pipeline, kept as the benchmark's reference: every
// row in memory (ReportData), every page laid out before the first is drawn,
// then each output made from the whole document.

#include "bench/reports/WholeDocument.h"

#include "platform/data/TParams.h"
#include "platform/reports/ReportError.h"
#include "platform/reports/ReportExpression.h"
#include "platform/reports/ReportValueFormat.h"

#include <QFontMetricsF>
#include <QMap>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <limits>

namespace WholeDocument {

namespace {

// Stands for the page count until the last page is known.
const QString pagesMark = QStringLiteral("\uE000PAGES\uE000");
constexpr double cellPadding = 0.8; // mm between a column's edge and its text

// Running sums and counts of non-null values, one slot per column of the definition. Columns
// without a total have slots too, so a column index addresses both lists directly.
struct Totals
{
    QList<double> sums;
    QList<qlonglong> counts;

    explicit Totals(qsizetype columns = 0)
        : sums(columns, 0.0)
        , counts(columns, 0)
    { }
};

// Lays the report out from top to bottom at one moving position, m_y, appending operations to the
// last page of m_doc. The definition, data and parameters are held by reference and must outlive
// the builder. One object serves one run(), since nothing clears the pages between runs.
class Builder
{
public:
    Builder(const ReportDefinition &def, const ReportData &data, const TParams &params,
        const QDateTime &now, const QLocale &locale, bool paged)
        : m_def(def)
        , m_data(data)
        , m_params(params)
        , m_now(now)
        , m_locale(locale)
        , m_paged(paged)
    {
        m_doc.paperSize = def.page.paperSize();
        m_doc.marginLeft = def.page.marginLeft;
        m_doc.fontFamily = def.fontFamily;
        m_rowHeight = def.rowHeight();
        // Without paging the footer takes no room and the bottom lies at the largest double, so
        // ensureRoom never finds the page full. A group with newPage can still start another page.
        m_footerHeight = paged ? def.pageFooterBand.height() : 0;
        m_pageBottom = paged ? m_doc.paperSize.height() - def.page.marginBottom
                             : std::numeric_limits<double>::max();
        // Runs last because it reads the members set above. An unknown field name throws here,
        // before anything is laid out.
        bindFields();
    }

    Document run()
    {
        // A report without rows still gets a page with its title, headers and summary band; just
        // the totals are left out.
        if (m_data.rows.isEmpty()) {
            // Has to come before the rectangle is built: opening the page is what gives m_y its
            // value.
            ensureRoom(m_rowHeight);
            addText(QRectF(left(), m_y, width(), m_rowHeight), m_def.noDataText,
                ReportAlign::Center, false);
            m_y += m_rowHeight;
        } else {
            detailRows();
        }
        summary();
        closePage();
        // Follows closePage because the footer of the last page may hold the page count mark too.
        resolvePageCount();
        return m_doc;
    }

private:
    // Field positions of columns and groups in the rows.
    void bindFields()
    {
        // Rows are read by position from here on, so each name is looked up once and not once per
        // row.
        for (const ReportColumn &column : m_def.columns)
            m_columnField.append(requiredField(column.field, QStringLiteral("coluna")));
        for (const ReportGroup &group : m_def.groups)
            m_groupField.append(requiredField(group.field, QStringLiteral("grupo")));
        for (auto kind :
            { ReportDefinition::BandKind::Title, ReportDefinition::BandKind::PageHeader,
                ReportDefinition::BandKind::Summary, ReportDefinition::BandKind::PageFooter }) {
            for (const ReportItem &item : m_def.band(kind).items) {
                // An item may name a variable, a parameter or a lookup as well as a column, so the
                // error is raised just for names resolve() does not know. No row is current yet: a
                // column gives a null value, which still counts as known.
                if (item.kind == ReportItem::Kind::Field && !resolve(item.field))
                    requiredField(item.field,
                        QStringLiteral("item da faixa %1").arg(ReportDefinition::bandName(kind)));
            }
        }
        // Columns stand side by side from the left margin: with a margin of 10 mm and widths of 30
        // and 20, their left edges are 10 and 40.
        double x = left();
        for (const ReportColumn &column : m_def.columns) {
            m_columnLeft.append(x);
            x += column.width;
        }
    }

    // Turns a name into a position that row.at() can take. The error lists the fields the query
    // did return, so a misspelt name in a definition can be found from the message.
    int requiredField(const QString &field, const QString &where) const
    {
        const int index = m_data.fieldIndex(field);
        if (index < 0)
            throw ReportError(
                QStringLiteral("O campo %1 (%2) não existe no resultado da consulta do relatório. "
                               "Campos disponíveis: %3.")
                    .arg(field, where, m_data.fields.join(QStringLiteral(", "))));
        return index;
    }

    double left() const { return m_def.page.marginLeft; }
    double width() const { return m_def.page.contentWidth(); }

    // Breaks groups by comparing each row with the one before it, outermost group first. Equal
    // values that are not adjacent form separate groups, so the rows must arrive ordered by the
    // group fields.
    void detailRows()
    {
        const qsizetype levels = m_def.groups.size();
        m_groupTotals = QList<Totals>(levels, Totals(m_def.columns.size()));
        m_reportTotals = Totals(m_def.columns.size());
        for (qsizetype r = 0; r < m_data.rows.size(); ++r) {
            const QVariantList &row = m_data.rows.at(r);
            // The number of levels stands for "no group changed": neither the footer loop nor the
            // header loop then runs.
            qsizetype changed = levels;
            if (r == 0) {
                // The first row opens every group and has no earlier group to close.
                changed = 0;
            } else {
                const QVariantList &previous = m_data.rows.at(r - 1);
                for (qsizetype level = 0; level < levels; ++level) {
                    const int f = m_groupField.at(level);
                    if (row.at(f) != previous.at(f)) {
                        // The outermost change decides, as the groups inside it end with it. With
                        // three groups and a change in the middle one, changed is 1: footers 2 and
                        // 1 are written, then headers 1 and 2, while group 0 goes on.
                        changed = level;
                        break;
                    }
                }
                // Closes from the innermost group outwards, with the previous row, because a
                // footer's text may name fields of the group that has just ended.
                for (qsizetype level = levels - 1; level >= changed; --level)
                    groupFooter(level, previous);
            }
            for (qsizetype level = changed; level < levels; ++level)
                groupHeader(level, row);
            detailRow(row);
        }
        // No later row will close the groups still open, so they end here. last() needs at least
        // one row, which run() has checked.
        for (qsizetype level = levels - 1; level >= 0; --level)
            groupFooter(level, m_data.rows.last());
    }

    void groupHeader(qsizetype level, const QVariantList &row)
    {
        const ReportGroup &group = m_def.groups.at(level);
        // The body test keeps a group at the top of a page from leaving an empty page behind.
        // Headers do not count as body, so when two nested groups with newPage open together, just
        // the first of them breaks the page.
        if (group.newPage && m_pageHasBody) {
            closePage();
            openPage();
        }
        if (group.header.isEmpty())
            return;
        ensureRoom(2 * m_rowHeight); // the header with at least one line under it
        // Set after ensureRoom, so that the bands of a page opened there do not read this row.
        m_row = &row;
        addText(QRectF(left(), m_y, width(), m_rowHeight), evaluate(group.header),
            ReportAlign::Left, true);
        m_row = nullptr;
        m_y += m_rowHeight;
    }

    void detailRow(const QVariantList &row)
    {
        ensureRoom(m_rowHeight);
        for (qsizetype c = 0; c < m_def.columns.size(); ++c) {
            const ReportColumn &column = m_def.columns.at(c);
            const QVariant &value = row.at(m_columnField.at(c));
            // A value that formats to an empty string adds no operation, yet the column keeps its
            // place because each cell has its own rectangle.
            addText(cellRect(c), ReportValueFormat::format(value, column.format, m_locale),
                column.align, false);
            accumulate(c, value);
        }
        m_y += m_rowHeight;
        // From here on the page may be left for a new one; see ensureRoom.
        m_pageHasBody = true;
    }

    // Nulls enter neither the sum nor the count: 5, null and 7 give a sum of 12 and a count of 2.
    // A value that does not convert to a number adds 0 but is counted.
    void accumulate(qsizetype column, const QVariant &value)
    {
        if (value.isNull())
            return;
        const double number = value.toDouble();
        for (Totals *totals : totalsInScope()) {
            totals->sums[column] += number;
            totals->counts[column] += 1;
        }
    }

    // Each value goes straight to the report and to every group level, so clearing an inner group
    // takes nothing from the outer ones. The pointers aim into m_groupTotals and must not be kept
    // past a change of that list.
    QList<Totals *> totalsInScope()
    {
        QList<Totals *> scope { &m_reportTotals };
        for (Totals &totals : m_groupTotals)
            scope.append(&totals);
        return scope;
    }

    void groupFooter(qsizetype level, const QVariantList &lastRow)
    {
        const ReportGroup &group = m_def.groups.at(level);
        if (!group.footer.isEmpty()) {
            m_row = &lastRow;
            totalsLine(evaluate(group.footer), m_groupTotals.at(level));
            m_row = nullptr;
            // A gap of a quarter line after the totals. Nothing is drawn in it, so it needs no
            // check of its own; the next ensureRoom takes it into account.
            m_y += m_rowHeight * 0.25;
        }
        // Done even when the group has no footer text; otherwise the next group of this level
        // would start from the sums of this one.
        m_groupTotals[level] = Totals(m_def.columns.size());
    }

    // A line of totals under their columns, its caption before the first of them.
    void totalsLine(const QString &caption, const Totals &totals)
    {
        ensureRoom(m_rowHeight);
        // The column count means "no total found" and survives std::min until a column with a
        // total lowers it.
        qsizetype firstTotal = m_def.columns.size();
        for (qsizetype c = 0; c < m_def.columns.size(); ++c) {
            if (m_def.columns.at(c).total != ReportTotal::None) {
                firstTotal = std::min(firstTotal, c);
                const ReportColumn &column = m_def.columns.at(c);
                // A sum keeps the format of its column. A count gets an empty format, since it is
                // a number of values and not a quantity like them.
                const QString text = column.total == ReportTotal::Sum
                    ? ReportValueFormat::format(totals.sums.at(c), column.format, m_locale)
                    : ReportValueFormat::format(totals.counts.at(c), QString(), m_locale);
                addText(cellRect(c), text, column.align, true);
                // A rule along the top of the total's cell. Its height of zero is what makes
                // text() print it as dashes.
                addLine(QRectF(m_columnLeft.at(c), m_y, column.width, 0));
            }
        }
        // The caption may use the space left of the first total, or the full width when no column
        // has one. With a left margin of 10 mm and the first total at 60, that is 50 mm, or 48.4
        // after the padding. A total in the first column leaves 0 and the caption is dropped.
        const double captionWidth
            = firstTotal < m_def.columns.size() ? m_columnLeft.at(firstTotal) - left() : width();
        if (!caption.isEmpty() && captionWidth > 0)
            addText(QRectF(left() + cellPadding, m_y, captionWidth - 2 * cellPadding, m_rowHeight),
                caption, ReportAlign::Left, true);
        m_y += m_rowHeight;
        m_pageHasBody = true;
    }

    void summary()
    {
        // Without rows m_reportTotals has no slots, because detailRows sizes it, so reading it by
        // column would run out of range.
        if (!m_data.rows.isEmpty() && m_def.hasTotals())
            totalsLine(m_def.totalCaption, m_reportTotals);
        const double height = m_def.summaryBand.height();
        if (height > 0) {
            ensureRoom(height);
            placeBand(m_def.summaryBand);
        }
    }

    // Must precede anything drawn in the body, as it also opens the first page. With the body
    // ending at 279 mm, a 5 mm line at 274 still fits and one at 275 goes to a new page. A page
    // without body is kept however tall the block is, since a new one would offer no more room.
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
        // The page is added before its bands are placed: they draw on the last page, and PAGE is
        // the number of pages so far.
        m_doc.pages.append(ReportPage());
        m_pageOpen = true;
        m_pageHasBody = false;
        m_y = m_def.page.marginTop;
        // The title stands on the first page, above the page header, with 2 mm below it.
        if (m_doc.pages.size() == 1 && m_def.titleBand.height() > 0) {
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
            // The footer hangs at a fixed height, whatever room the body left. This moves m_y, so
            // nothing may be drawn in the body after closing until openPage sets it again.
            m_y = bodyBottom();
            placeBand(m_def.pageFooterBand);
        }
        m_pageOpen = false;
    }

    void columnCaptions()
    {
        for (qsizetype c = 0; c < m_def.columns.size(); ++c)
            addText(cellRect(c), m_def.columns.at(c).caption, m_def.columns.at(c).align, true);
        m_y += m_rowHeight;
        // The rule under the captions ends at the right edge of the last column, which may lie
        // short of or beyond the content width.
        const double right = m_columnLeft.last() + m_def.columns.last().width;
        addLine(QRectF(left(), m_y, right - left(), 0));
        m_y += 0.8;
    }

    // Items are placed relative to the band's top left corner. Afterwards m_y moves by the band's
    // own height, not by the lowest item, so an item taller than its band would overlap what
    // follows.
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

    // Reads m_y, so it must be called once room has been made. A column at 10 mm with a width of
    // 30 gives a text box from 10.8 to 39.2.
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
        // A size of 0 means the report's own font size.
        op.fontSize = fontSize > 0 ? fontSize : m_def.fontSize;
        m_doc.pages.last().ops.append(op);
    }

    void addLine(const QRectF &rect)
    {
        ReportOp op;
        op.kind = ReportOp::Kind::Line;
        op.rect = rect;
        m_doc.pages.last().ops.append(op);
    }

    QString evaluate(const QString &text) const
    {
        return ReportExpression::evaluate(
            text, [this](const QString &name) { return resolve(name); }, m_locale);
    }

    // Names are tried in a fixed order: built-in ones, declared parameters, columns, lookups; an
    // earlier one hides a later one of the same name. nullopt means the name is unknown, while a
    // null QVariant means it is known but has no value now. bindFields relies on that difference.
    std::optional<QVariant> resolve(const QString &name) const
    {
        const QString key = name.toUpper();
        if (key == QLatin1String("PAGE"))
            return QVariant(m_doc.pages.size());
        // The count is not known while pages are being laid out, so a mark is written and
        // resolvePageCount replaces it.
        if (key == QLatin1String("PAGES"))
            return QVariant(pagesMark);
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
        const int field = m_data.fieldIndex(key);
        if (field >= 0)
            return m_row ? m_row->at(field) : QVariant();
        // The first dot separates the lookup from its field: "A.B.C" asks lookup "A" for "B.C".
        // The key is in upper case by now, so lookups are matched by upper-case names.
        const qsizetype dot = key.indexOf(u'.');
        if (dot > 0) {
            const auto lookup = m_data.lookups.constFind(key.left(dot));
            if (lookup != m_data.lookups.constEnd() && lookup->contains(key.mid(dot + 1)))
                return lookup->value(key.mid(dot + 1));
        }
        return std::nullopt;
    }

    void resolvePageCount()
    {
        const QString count = QString::number(m_doc.pages.size());
        for (ReportPage &page : m_doc.pages) {
            for (ReportOp &op : page.ops) {
                if (op.kind == ReportOp::Kind::Text && op.text.contains(pagesMark))
                    op.text.replace(pagesMark, count);
            }
        }
    }

    const ReportDefinition &m_def;
    const ReportData &m_data;
    const TParams &m_params;
    // One moment for the whole run, so that date and time are equal on all pages.
    const QDateTime m_now;
    const QLocale m_locale;
    const bool m_paged;

    Document m_doc;
    QList<int> m_columnField;
    QList<int> m_groupField;
    QList<double> m_columnLeft;
    QList<Totals> m_groupTotals;
    Totals m_reportTotals;
    // The row whose fields a text may read; not owned, and null when no row is current.
    const QVariantList *m_row = nullptr;
    double m_rowHeight = 0;
    double m_footerHeight = 0;
    double m_pageBottom = 0;
    // Top of the next thing to draw, in millimetres from the top of the paper.
    double m_y = 0;
    bool m_pageOpen = false;
    // Whether detail or total lines stand on the page; bands, captions and group headers do not
    // set it.
    bool m_pageHasBody = false;
};

} // namespace

Document paginate(const ReportDefinition &def, const ReportData &data, const TParams &params,
    const QDateTime &now)
{
    return Builder(def, data, params, now, QLocale(QLocale::Portuguese, QLocale::Brazil), true)
        .run();
}

// The same layout without page height or page footer, as text() needs it: headers come once unless
// a group asks for a new page.
Document continuous(const ReportDefinition &def, const ReportData &data, const TParams &params,
    const QDateTime &now)
{
    return Builder(def, data, params, now, QLocale(QLocale::Portuguese, QLocale::Brazil), false)
        .run();
}

namespace {

// A piece of a text line; start counts character cells from the left margin, not millimetres.
struct Placed
{
    int start;
    QString text;
    bool rule;
};

// Millimetres to a whole number of hundredths, so equal heights compare
// equal; rules sort just before the texts of their height.
qint64 lineKey(double y, bool rule)
{
    // Doubling leaves a free place for the rule: at 25.30 mm a rule gets 5060 and a text 5061.
    return qint64(std::llround(y * 100.0)) * 2 + (rule ? 0 : 1);
}

int columnOf(double mm, double marginLeft, double cellWidth)
{
    // Rounds to the nearest cell: with a margin of 10 mm and cells of 2, an edge at 10.8 gives
    // cell 0 and one at 39.2 gives 15. What lies left of the margin goes to cell 0.
    return std::max(0, int(std::lround((mm - marginLeft) / cellWidth)));
}

Placed placeText(const ReportOp &op, double marginLeft, double cellWidth)
{
    const int first = columnOf(op.rect.left(), marginLeft, cellWidth);
    const int last = columnOf(op.rect.right(), marginLeft, cellWidth);
    // In cells 0 to 15, a text of 5 characters starts at 10 when right-aligned and at 5 when
    // centred. A text longer than its room starts at the first cell and runs over; it is not cut.
    const int room = std::max(0, last - first);
    const int length = int(op.text.size());
    int start = first;
    if (op.align == ReportAlign::Right)
        start = first + std::max(0, room - length);
    else if (op.align == ReportAlign::Center)
        start = first + std::max(0, (room - length) / 2);
    return { start, op.text, false };
}

// One line of texts, or one line of rules: a rule never shares a line with texts.
QString lineOf(QList<Placed> pieces)
{
    // Operations need not come from left to right. The stable sort keeps pieces with the same
    // start in the order they were drawn.
    std::stable_sort(pieces.begin(), pieces.end(),
        [](const Placed &a, const Placed &b) { return a.start < b.start; });
    QString line;
    for (const Placed &piece : pieces) {
        int start = piece.start;
        if (piece.rule) {
            // Rules that overlap are pushed along until they touch, so neighbouring columns can
            // join into one dashed line.
            if (start < line.size())
                start = int(line.size());
        } else if (!line.isEmpty() && start <= line.size()) {
            // Texts keep at least one blank between them. After a line of 10 characters, a text
            // meant for cell 8 or 10 starts at 11, while one for cell 12 stays there.
            start = int(line.size()) + 1;
        }
        line += QString(start - line.size(), u' ');
        line += piece.text;
    }
    while (line.endsWith(u' '))
        line.chop(1);
    return line;
}

} // namespace

QString text(const Document &doc, double cellWidth)
{
    QString out;
    for (const ReportPage &page : doc.pages) {
        // The map sorts by height, so lines come out from top to bottom whatever the order of the
        // operations. Heights without any piece give no blank line.
        QMap<qint64, QList<Placed>> lines;
        for (const ReportOp &op : page.ops) {
            if (op.kind == ReportOp::Kind::Text) {
                lines[lineKey(op.rect.top(), false)].append(
                    placeText(op, doc.marginLeft, cellWidth));
            } else if (op.rect.height() == 0 && op.rect.width() > 0) {
                const int start = columnOf(op.rect.left(), doc.marginLeft, cellWidth);
                const int end = columnOf(op.rect.right(), doc.marginLeft, cellWidth);
                // Rules narrower than a cell still show as one dash. Vertical and slanting lines
                // have no form in text and are passed over.
                lines[lineKey(op.rect.top(), true)].append(
                    { start, QString(std::max(1, end - start), u'-'), true });
            }
        }
        for (const QList<Placed> &pieces : std::as_const(lines)) {
            out += lineOf(pieces);
            out += u'\n';
        }
    }
    return out;
}

namespace {

struct CsvColumn
{
    int field;
    QString caption;
    QString format;
};

QString quoted(QString text, bool numeric)
{
    if (!numeric && !text.isEmpty()) {
        // Spreadsheets take a leading sign of this kind as the start of a formula; the apostrophe
        // makes them read text. Numbers are exempt, so -5 stays a number. It goes in before the
        // quoting below and so ends up inside the quotes.
        const QChar first = text.at(0);
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@')
            text.prepend(u'\'');
    }
    if (text.contains(u';') || text.contains(u'"') || text.contains(u'\n')
        || text.contains(u'\r')) {
        // Quotes inside a quoted cell are doubled: a;"b" becomes "a;""b""".
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + text + u'"';
    }
    return text;
}

int fieldOf(const ReportData &data, const QString &name)
{
    const int index = data.fieldIndex(name);
    if (index < 0)
        throw ReportError(
            QStringLiteral("O campo %1 não existe no resultado da consulta do relatório. "
                           "Campos disponíveis: %2.")
                .arg(name, data.fields.join(QStringLiteral(", "))));
    return index;
}

// Column formats without thousands grouping, which spreadsheets misread.
QString ungrouped(const QString &format)
{
    if (!ReportValueFormat::isNumberFormat(format))
        return format;
    QString plain = format;
    // "#,##0.00" becomes "###0.00".
    plain.remove(u',');
    return plain;
}

QList<CsvColumn> csvColumns(const ReportDefinition &def, const ReportData &data)
{
    QList<CsvColumn> columns;
    for (const ReportGroup &group : def.groups) {
        // CSV has no group headers, so a group's field becomes a leading column, unless the report
        // already shows that field as a column of its own.
        const bool shown
            = std::any_of(def.columns.cbegin(), def.columns.cend(), [&](const ReportColumn &c) {
                  return c.field.compare(group.field, Qt::CaseInsensitive) == 0;
              });
        if (!shown)
            columns.append({ fieldOf(data, group.field),
                group.caption.isEmpty() ? group.field : group.caption, QString() });
    }
    for (const ReportColumn &column : def.columns)
        columns.append({ fieldOf(data, column.field), column.caption, ungrouped(column.format) });
    return columns;
}

} // namespace

// Works from the rows alone, without pages, title or totals. No rows give just the line of
// captions.
QByteArray csv(const ReportDefinition &def, const ReportData &data, const QLocale &locale)
{
    const QList<CsvColumn> columns = csvColumns(def, data);
    QString out;
    QStringList cells;
    for (const CsvColumn &column : columns)
        cells.append(quoted(column.caption, false));
    out += cells.join(u';') + u'\n';
    for (const QVariantList &row : data.rows) {
        cells.clear();
        for (const CsvColumn &column : columns) {
            const QVariant &value = row.at(column.field);
            cells.append(quoted(ReportValueFormat::format(value, column.format, locale),
                ReportValueFormat::isNumeric(value)));
        }
        out += cells.join(u';') + u'\n';
    }
    return out.toUtf8();
}

namespace {

Qt::Alignment qtAlignment(ReportAlign align)
{
    switch (align) {
    case ReportAlign::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case ReportAlign::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case ReportAlign::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

static void paintPage(
    const Document &doc, const ReportPage &page, QPainter &painter, double dpiX, double dpiY);

QPageLayout pageLayout(const Document &doc)
{
    const bool landscape = doc.paperSize.width() > doc.paperSize.height();
    // QPageSize is given the upright size and the orientation turns it: 297 x 210 mm becomes 210 x
    // 297 in landscape. The margins are zero because the operations already include them.
    const QSizeF portrait = landscape ? doc.paperSize.transposed() : doc.paperSize;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
        landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
        QPageLayout::Millimeter);
}

void paint(const Document &doc, QPagedPaintDevice &device)
{
    const QPageLayout layout = pageLayout(doc);
    // Set before the painter begins, so that the first page has this layout too.
    if (!device.pageLayout().isEquivalentTo(layout))
        device.setPageLayout(layout);
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(QStringLiteral(
            "Não foi possível iniciar a impressão do relatório (o destino não pode ser aberto)."));
    for (qsizetype i = 0; i < doc.pages.size(); ++i) {
        // A device starts with its first page open, so n pages need n - 1 calls; one more would
        // print an empty page.
        if (i > 0)
            device.newPage();
        paintPage(doc, doc.pages.at(i), painter, device.logicalDpiX(), device.logicalDpiY());
    }
    painter.end();
}

static void paintPage(
    const Document &doc, const ReportPage &page, QPainter &painter, double dpiX, double dpiY)
{
    // Operations are in millimetres and an inch has 25.4 of them: at 1200 dpi one millimetre is
    // about 47.24 device units. Both axes are scaled separately, as their resolutions may differ.
    const double sx = dpiX / 25.4;
    const double sy = dpiY / 25.4;
    const auto toDevice = [sx, sy](const QRectF &mm) {
        return QRectF(mm.x() * sx, mm.y() * sy, mm.width() * sx, mm.height() * sy);
    };

    QPen pen(Qt::black);
    pen.setWidthF(0.25 * sx); // a quarter of a millimetre
    painter.setPen(pen);
    QFont font(doc.fontFamily);
    for (const ReportOp &op : page.ops) {
        const QRectF rect = toDevice(op.rect);
        if (op.kind == ReportOp::Kind::Line) {
            // Drawn from corner to corner: a height of zero gives a horizontal line, a width of
            // zero a vertical one.
            painter.drawLine(QLineF(rect.topLeft(), rect.bottomRight()));
            continue;
        }
        font.setPointSizeF(op.fontSize);
        font.setBold(op.bold);
        painter.setFont(font);
        // A text wider than its box is cut with an ellipsis, so the cut shows.
        const QString shown = QFontMetricsF(font, painter.device())
                                  .elidedText(op.text, Qt::ElideRight, rect.width());
        painter.drawText(rect, int(qtAlignment(op.align)) | Qt::TextSingleLine, shown);
    }
}

} // namespace WholeDocument
