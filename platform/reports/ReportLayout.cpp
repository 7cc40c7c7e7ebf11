#include "platform/reports/ReportLayout.h"

#include "platform/data/TParams.h"
#include "platform/reports/ReportCursor.h"
#include "platform/reports/ReportDecimal.h"
#include "platform/reports/ReportError.h"
#include "platform/reports/ReportExpression.h"
#include "platform/reports/ReportRunControl.h"
#include "platform/reports/ReportTextGrid.h"
#include "platform/reports/ReportValueFormat.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <cmath>
#include <limits>
#include <map>

namespace {

constexpr double cellPadding = 0.8; // mm between a column's edge and its text
constexpr int linesPerPiece = 64; // continuous layout: lines handed out at a time
constexpr int totalsByValuesMax = 1000; // values of a "totalsBy" field kept at once

// Sums exact in decimal (see ReportDecimal), rounded only when shown.
struct Totals
{
    QList<ReportDecimal> sums;
    QList<qlonglong> counts;

    explicit Totals(qsizetype columns = 0)
        : sums(columns)
        , counts(columns, 0)
    { }
};

// Totals split by the values of the columns' "totalBy" fields (one entry,
// under the empty key, when no column splits them). Sorted by those values.
using SplitTotals = QMap<QString, Totals>;

// One block of "totalsBy": its caption, as evaluated on its first row, and its totals.
struct TotalsByBlock
{
    QString caption;
    SplitTotals totals;
};

// Breaks `text` into lines no wider than `room` as `width` measures them, at
// blanks where it can.
template <class Width> QStringList wrappedText(const QString &text, double room, Width width)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        if (line.isEmpty() || width(longer) <= room) {
            line = longer;
            continue;
        }
        lines.append(line);
        line = word;
    }
    if (!line.isEmpty() || lines.isEmpty())
        lines.append(line);
    return lines;
}

// Widths of texts in millimetres in the report's font, measured at a
// printer's resolution; without a GUI application (no fonts) half the font's
// height stands for a character.
class TextMeasure
{
public:
    explicit TextMeasure(const QString &family)
        : m_family(family)
    { }

    // The estimate without fonts gives 10 characters at 8 points 10 * 8 * 25.4 / 72 * 0.5, about
    // 14.1 mm.
    double width(const QString &text, double points, bool bold)
    {
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return text.size() * points * 25.4 / 72.0 * 0.5;
        // One cache key per size and weight: hundredths of a point, doubled, plus one for bold. 8
        // points bold is 800 * 2 + 1 = 1601.
        const qint64 key = qint64(std::lround(points * 100)) * 2 + (bold ? 1 : 0);
        auto found = m_metrics.find(key);
        if (found == m_metrics.end()) {
            QFont font(m_family);
            font.setPointSizeF(points);
            font.setBold(bold);
            found = m_metrics.emplace(key, QFontMetricsF(font, &device())).first;
        }
        // The advance is in dots of the measuring device; 1200 / 25.4, about 47.2, of them make a
        // millimetre.
        return found->second.horizontalAdvance(text) / (1200 / 25.4);
    }

    // Breaks `text` into lines that fit `room` millimetres, at blanks where it can.
    QStringList wrapped(const QString &text, double points, double room)
    {
        room *= 0.98; // a painter's hinting may differ a little
        return wrappedText(
            text, room, [&](const QString &line) { return width(line, points, false); });
    }

private:
    // The single pixel is never drawn on; the image only lends its resolution to the font metrics.
    static QImage &device()
    {
        static QImage image = [] {
            QImage made(1, 1, QImage::Format_Mono);
            made.setDotsPerMeterX(int(1200 / 0.0254));
            made.setDotsPerMeterY(int(1200 / 0.0254));
            return made;
        }();
        return image;
    }

    QString m_family;
    std::map<qint64, QFontMetricsF> m_metrics;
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
        , m_measure(def.fontFamily)
    {
        m_rowHeight = def.rowHeight();
        m_footerHeight = paged ? def.pageFooterBand.height() : 0;
        // Without pages the bottom is the largest double, so ensureRoom() never finds a block too
        // tall and never breaks.
        m_pageBottom = paged ? def.page.paperSize().height() - def.page.marginBottom
                             : std::numeric_limits<double>::max();
        // Every field is checked here, so a name the query does not return throws from the
        // constructor, before any page exists.
        bindFields();
        m_groupTotals = QList<SplitTotals>(m_def.groups.size());
        m_openHeaders = QStringList(m_def.groups.size());
        m_totalsBy = QList<QList<TotalsByBlock>>(m_def.totalsBy.size());
        m_totalsByIndex = QList<QHash<QString, qsizetype>>(m_def.totalsBy.size());
    }

    // The clock is read once at construction, not per page, so a run that passes midnight does not
    // change its DATE halfway.
    void setNow(const QDateTime &now) { m_now = now; }
    void setLocale(const QLocale &locale) { m_locale = locale; }
    void setRunControl(ReportRunControl *control) { m_control = control; }
    int pagesLaidOut() const { return m_pagesDone; }
    // The last advance() may leave several pages waiting, so the end of the rows alone is not
    // enough. finish() always closes an open page, so as long as this is false nextPage() has
    // another page to give, unless it throws.
    bool atEnd() const { return m_finished && m_ready.isEmpty(); }

    ReportPageFormat format() const
    {
        ReportPageFormat shared { m_def.page.paperSize(), m_def.page.marginLeft, m_def.fontFamily,
            {} };
        for (qsizetype c = 0; c < m_def.columns.size(); ++c)
            shared.columns.append({ m_columnLeft.at(c), m_def.columns.at(c).width,
                ReportValueFormat::isNumberFormat(m_def.columns.at(c).format),
                int(m_def.columns.at(c).caption.size()) });
        return shared;
    }

    bool nextPage(ReportPage &page)
    {
        // One row may yield no page, one or several, for instance when footers overflow and a
        // group then asks for a new page; m_ready queues them in order.
        while (m_ready.isEmpty() && !m_finished)
            advance();
        if (m_ready.isEmpty())
            return false;
        page = m_ready.takeFirst();
        // Pieces of a continuous layout carry the number of the page they belong to, so handing
        // out more of them does not raise the count.
        if (m_paged || page.number > m_pagesDone)
            m_pagesDone = page.number;
        ReportRunControl::step(m_control, ReportProgress::Stage::Layout, m_pagesDone);
        return true;
    }

private:
    // Field positions of columns and groups in the rows.
    void bindFields()
    {
        for (const ReportColumn &column : m_def.columns) {
            m_columnField.append(requiredField(column.field, QStringLiteral("coluna")));
            if (!column.totalBy.isEmpty()) {
                const int field = requiredField(column.totalBy, QStringLiteral("total por"));
                // Each splitting field is listed once, however many columns name it. The order of
                // this list is the order of the parts in splitKey().
                if (!m_splitFields.contains(field))
                    m_splitFields.append(field);
            }
        }
        for (const ReportGroup &group : m_def.groups)
            m_groupField.append(requiredField(group.field, QStringLiteral("grupo")));
        for (const ReportTotalsBy &entry : m_def.totalsBy)
            m_totalsByField.append(requiredField(entry.field, QStringLiteral("totais por")));
        for (const ReportDefinition::BandKind kind : ReportDefinition::bandKinds) {
            for (const ReportItem &item : m_def.band(kind).items) {
                // No row is bound yet, so a query field resolves to a null value, which still
                // counts as known. Only a name that resolve() cannot place goes on to
                // requiredField(), called for its error and not for its index.
                if (item.kind == ReportItem::Kind::Field && !resolve(item.field))
                    requiredField(item.field,
                        QStringLiteral("item da faixa %1").arg(ReportDefinition::bandName(kind)));
            }
        }
        // Left edges are a running sum of widths: with a margin of 10 and columns of 20 and 30
        // they are 10 and 30.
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
        // For the first row, 0 opens every group and no footer is written.
        qsizetype changed = 0;
        if (m_hasPrevious) {
            // Otherwise `levels` means that no group changed, and both the footer and the header
            // loops do nothing.
            changed = levels;
            for (qsizetype level = 0; level < levels; ++level) {
                const int f = m_groupField.at(level);
                // The outermost change decides, since the groups inside it end too even if their
                // own values repeat. With three levels and a change at level 1, footers come for 2
                // and 1, then headers for 1 and 2.
                if (row.at(f) != m_previous.at(f)) {
                    changed = level;
                    break;
                }
            }
            // Footers run from the innermost level outwards and use the previous row, because the
            // new one already belongs to the next group.
            for (qsizetype level = levels - 1; level >= changed; --level)
                groupFooter(level, m_previous);
        }
        headers(changed, row);
        detailRow(row);
        // Moved only now: the headers and the detail line above still read the row.
        m_previous = std::move(row);
        m_hasPrevious = true;
        // Pieces are cut only between rows, so one may exceed the limit by the footers and headers
        // of its last row.
        if (!m_paged && m_linesInPiece >= linesPerPiece)
            handOutPiece();
    }

    void finish()
    {
        if (!m_hasPrevious) {
            // Also opens the first page, which no row has done; an empty report thus still gets
            // its title and captions.
            ensureRoom(m_rowHeight);
            addText(QRectF(left(), m_y, width(), m_rowHeight), m_def.noDataText,
                ReportAlign::Center, false);
            m_y += m_rowHeight;
        } else {
            for (qsizetype level = m_def.groups.size() - 1; level >= 0; --level)
                groupFooter(level, m_previous);
        }
        // The summary must precede closePage(), which writes the page footer and hands the page
        // out.
        summary();
        closePage();
        m_finished = true;
    }

    // The headers of the groups that start at `row`, from level `first` on.
    // A header that keeps with the next line asks for room for the headers
    // under it and the first detail line too, so none is left alone at a
    // page's foot.
    void headers(qsizetype first, const QVariantList &row)
    {
        const qsizetype levels = m_def.groups.size();
        QList<double> room(levels + 1, m_rowHeight);
        // Worked out from the inside, as each level needs the room of the one below it. With rows
        // of 5 mm and two groups that keep with the next line, the detail line needs 5, level 1
        // needs 10 and level 0 needs 15. A level without a header passes on the room below it, so
        // it does not break the chain.
        for (qsizetype level = levels - 1; level >= first; --level) {
            const ReportGroup &group = m_def.groups.at(level);
            const double own = group.header.isEmpty() ? 0 : m_rowHeight;
            room[level] = own + (group.keepWithNext || own == 0 ? room.at(level + 1) : 0);
        }
        for (qsizetype level = first; level < levels; ++level)
            groupHeader(level, row, room.at(level));
    }

    void groupHeader(qsizetype level, const QVariantList &row, double room)
    {
        const ReportGroup &group = m_def.groups.at(level);
        // A page without body lines is used as it is. That avoids an empty first page, and a
        // second break when two levels that both ask for a new page change together.
        if (group.newPage && m_pageHasBody) {
            closePage();
            openPage();
            // Footers have already cleared the headers of this level and those inside it, so only
            // the outer groups that go on are repeated.
            continuedHeaders();
        }
        if (group.header.isEmpty())
            return;
        // Must come before evaluate(), so that PAGE gives the page the header really lands on.
        ensureRoom(room);
        m_row = &row;
        const QString text = evaluate(group.header);
        m_row = nullptr;
        addText(QRectF(left(), m_y, width(), m_rowHeight), text, ReportAlign::Left, true);
        advanceLine(m_rowHeight);
        // Stored only after ensureRoom(), or a break there would print this header as a
        // continuation just above itself.
        m_openHeaders[level] = text;
    }

    // At the top of a page that continues groups: their headers again.
    void continuedHeaders()
    {
        for (qsizetype level = 0; level < m_def.groups.size(); ++level) {
            const QString &text = m_openHeaders.at(level);
            if (text.isEmpty() || !m_def.groups.at(level).repeatHeader)
                continue;
            // The stored text is printed, not evaluated again, so no row is needed here. These
            // lines do not set m_pageHasBody: a page holding only repeated headers is not closed
            // for want of room.
            addText(QRectF(left(), m_y, width(), m_rowHeight),
                text + QStringLiteral(" (continuação)"), ReportAlign::Left, true);
            advanceLine(m_rowHeight);
        }
    }

    void detailRow(const QVariantList &row)
    {
        ensureRoom(m_rowHeight);
        for (qsizetype c = 0; c < m_def.columns.size(); ++c) {
            const ReportColumn &column = m_def.columns.at(c);
            addText(cellRect(c),
                ReportValueFormat::format(row.at(m_columnField.at(c)), column.format, m_locale),
                column.align, false);
        }
        accumulate(row);
        advanceLine(m_rowHeight);
        m_pageHasBody = true;
    }

    // Lines that count towards a continuous piece go through here; gaps, captions and bands move
    // m_y directly and are not counted.
    void advanceLine(double height)
    {
        m_y += height;
        ++m_linesInPiece;
    }

    // The key of a row's totals: the values of the fields that split them.
    QString splitKey(const QVariantList &row) const
    {
        // With no splitting field the join below gives an empty key and thus a single entry.
        // Several values are joined with a control character, at which totalsLine() cuts them
        // apart again.
        if (m_splitFields.size() == 1)
            return row.at(m_splitFields.first()).toString();
        QStringList values;
        for (const int field : m_splitFields)
            values.append(row.at(field).toString());
        return values.join(QChar(0x1f));
    }

    void accumulate(const QVariantList &row)
    {
        if (!m_def.hasTotals())
            return;
        const QString key = splitKey(row);
        const auto add = [&](SplitTotals &split) {
            auto found = split.find(key);
            if (found == split.end())
                found = split.insert(key, Totals(m_def.columns.size()));
            for (qsizetype c = 0; c < m_def.columns.size(); ++c) {
                const QVariant &value = row.at(m_columnField.at(c));
                if (value.isNull() || m_def.columns.at(c).total == ReportTotal::None)
                    continue;
                if (const std::optional<ReportDecimal> decimal = ReportDecimal::fromValue(value))
                    found->sums[c] += *decimal;
                found->counts[c] += 1;
            }
        };
        add(m_reportTotals);
        for (SplitTotals &split : m_groupTotals)
            add(split);
        for (qsizetype t = 0; t < m_def.totalsBy.size(); ++t)
            add(totalsByBlock(t, row).totals);
    }

    // Finds the block for the row's value or starts one, so blocks print in the order their values
    // first appear. The index keeps positions, not pointers, because appending may move the
    // blocks; for the same reason the returned reference holds only until the next append.
    TotalsByBlock &totalsByBlock(qsizetype entry, const QVariantList &row)
    {
        const QString value = row.at(m_totalsByField.at(entry)).toString();
        QHash<QString, qsizetype> &index = m_totalsByIndex[entry];
        auto found = index.constFind(value);
        if (found != index.constEnd())
            return m_totalsBy[entry][*found];
        // Tested only for a new value: the 1000th is still accepted and the 1001st throws, while
        // rows with known values go on.
        if (index.size() >= totalsByValuesMax)
            throw ReportError(
                QStringLiteral("Os totais por %1 passam de %2 valores: escolha um campo de poucos "
                               "valores para eles.")
                    .arg(m_def.totalsBy.at(entry).field)
                    .arg(totalsByValuesMax));
        m_row = &row;
        const QString caption = evaluate(m_def.totalsBy.at(entry).caption);
        m_row = nullptr;
        // The size before the append is the position the new block will get, so these two lines
        // must keep their order.
        index.insert(value, m_totalsBy.at(entry).size());
        m_totalsBy[entry].append({ caption, SplitTotals() });
        return m_totalsBy[entry].last();
    }

    void groupFooter(qsizetype level, const QVariantList &lastRow)
    {
        const ReportGroup &group = m_def.groups.at(level);
        if (!group.footer.isEmpty()) {
            m_row = &lastRow;
            const QString caption = evaluate(group.footer);
            m_row = nullptr;
            totalsLines(caption, m_groupTotals.at(level));
            m_y += m_rowHeight * 0.25;
        }
        // Done even for a group without a footer, since accumulate() fills every level; otherwise
        // the next group would start from these sums. The header is cleared only after the footer
        // is written, so a footer pushed to a new page still has its group's header above it.
        m_groupTotals[level].clear();
        m_openHeaders[level].clear();
    }

    // Lines of totals under their columns, one per value of the fields that
    // split them, kept together; the caption before the first total of the
    // first line. A splitting field shown as a column shows its value there,
    // otherwise after each total.
    void totalsLines(const QString &caption, const SplitTotals &totals)
    {
        // A footer without totals, or over rows without them, still shows its caption.
        const SplitTotals split = totals.isEmpty()
            ? SplitTotals { { QString(), Totals(m_def.columns.size()) } }
            : totals;
        // Room for all lines is asked for at once, so a break falls before the block and not
        // between its lines.
        ensureRoom(m_rowHeight * split.size());
        qsizetype firstTotal = m_def.columns.size();
        for (qsizetype c = 0; c < m_def.columns.size(); ++c) {
            if (m_def.columns.at(c).total != ReportTotal::None) {
                firstTotal = c;
                break;
            }
        }
        bool first = true;
        // The map sorts its keys as texts, so "10" comes before "9".
        for (auto it = split.cbegin(); it != split.cend(); ++it) {
            totalsLine(first ? caption : QString(), it.key(), *it, firstTotal, first);
            first = false;
        }
    }

    void totalsLine(const QString &caption, const QString &key, const Totals &totals,
        qsizetype firstTotal, bool ruled)
    {
        const QStringList keyValues = key.split(QChar(0x1f));
        QString keyAfter; // split values shown after the totals
        for (qsizetype s = 0; s < m_splitFields.size(); ++s) {
            // The value can stand in its own column only if that column carries no total, or the
            // two would be printed over each other. Otherwise it follows each total: 12 with the
            // key "KG" reads "12 KG".
            const qsizetype column = m_columnField.indexOf(m_splitFields.at(s));
            if (column >= 0 && m_def.columns.at(column).total == ReportTotal::None)
                addText(cellRect(column), keyValues.value(s), m_def.columns.at(column).align, true);
            else if (!keyValues.value(s).isEmpty())
                keyAfter += u' ' + keyValues.value(s);
        }
        for (qsizetype c = 0; c < m_def.columns.size(); ++c) {
            const ReportColumn &column = m_def.columns.at(c);
            if (column.total == ReportTotal::None)
                continue;
            // A count is written without the column's format, which belongs to the column's
            // values.
            const QString text = column.total == ReportTotal::Sum
                ? ReportValueFormat::format(totals.sums.at(c), column.format, m_locale)
                : ReportValueFormat::format(totals.counts.at(c), QString(), m_locale);
            addText(cellRect(c), text + keyAfter, column.align, true,
                fittingSize(text + keyAfter, cellRect(c).width()));
            // Only the first line of a block gets the rules above its totals.
            if (ruled)
                addLine(QRectF(m_columnLeft.at(c), m_y, column.width, 0));
        }
        // The caption may reach up to the first total: with a margin of 10 and that column at 70
        // it has 60 mm. It is left out when the first column itself has a total, and has the full
        // width when no column has one.
        const double captionWidth
            = firstTotal < m_def.columns.size() ? m_columnLeft.at(firstTotal) - left() : width();
        if (!caption.isEmpty() && captionWidth > 0)
            addText(QRectF(left() + cellPadding, m_y, captionWidth - 2 * cellPadding, m_rowHeight),
                caption, ReportAlign::Left, true);
        advanceLine(m_rowHeight);
        m_pageHasBody = true;
    }

    // The font size at which a bold total fits its cell: the report's, or
    // smaller (down to two thirds of it) for a total too long for its column.
    double fittingSize(const QString &text, double room)
    {
        const double shown = m_measure.width(text, m_def.fontSize, true);
        if (shown <= room * 0.98)
            return m_def.fontSize;
        // With a 9 point font and 20 mm of room, a total 24 mm wide is set at 9 * 20 * 0.98 / 24 =
        // 7.35 points. One of 40 mm would need 4.41 and stops at the lower limit of 6.
        return std::max(m_def.fontSize * 2 / 3, m_def.fontSize * room * 0.98 / shown);
    }

    void summary()
    {
        // Without rows there are no totals, only the no-data text; the filters and the summary
        // band below still follow.
        if (m_hasPrevious && m_def.hasTotals()) {
            for (const QList<TotalsByBlock> &blocks : std::as_const(m_totalsBy)) {
                for (const TotalsByBlock &block : blocks) {
                    totalsLines(block.caption, block.totals);
                    m_y += m_rowHeight * 0.25;
                }
            }
            totalsLines(m_def.totalCaption, m_reportTotals);
        }
        if (m_def.filtersBand.shown && m_def.filtersBand.place == ReportFiltersPlace::ReportEnd) {
            // The gap comes before the room check so that it is counted; if a new page is opened,
            // m_y starts afresh and the gap is dropped.
            m_y += 2;
            ensureRoom(filtersHeight());
            placeFilters();
        }
        const double height = m_def.summaryBand.height();
        if (height > 0) {
            ensureRoom(height);
            placeBand(m_def.summaryBand);
        }
    }

    // A page that holds nothing but what every page repeats is never closed
    // for want of room, so a block taller than a page still comes out.
    void ensureRoom(double height)
    {
        if (!m_pageOpen)
            openPage();
        // The title and first-page filters count as content because the next page lacks them and
        // so has more room. With a body that ends at 279, a 5 mm line at 275 would reach 280 and
        // goes to the next page.
        if ((m_pageHasBody || m_pageHasLeadIn) && m_y + height > bodyBottom()) {
            closePage();
            openPage();
            continuedHeaders();
        }
    }

    double bodyBottom() const { return m_pageBottom - m_footerHeight; }

    void openPage()
    {
        m_page = ReportPage();
        m_page.number = ++m_pagesOpened;
        m_pageOpen = true;
        m_pageHasBody = false;
        m_pageHasLeadIn = false;
        m_y = m_def.page.marginTop;
        if (m_page.number == 1 && m_def.titleBand.height() > 0) {
            placeBand(m_def.titleBand);
            m_y += 2;
            m_pageHasLeadIn = true;
        }
        const ReportFiltersPlace place = m_def.filtersBand.place;
        if (m_def.filtersBand.shown
            && (place == ReportFiltersPlace::EveryPage
                || (place == ReportFiltersPlace::FirstPage && m_page.number == 1))) {
            placeFilters();
            m_y += 1;
            m_pageHasLeadIn = m_pageHasLeadIn || place == ReportFiltersPlace::FirstPage;
        }
        if (m_def.pageHeaderBand.height() > 0 && m_page.number >= m_def.pageHeaderBand.fromPage)
            placeBand(m_def.pageHeaderBand);
        if (m_def.columnHeaders && !m_def.columns.isEmpty())
            columnCaptions();
    }

    void closePage()
    {
        if (!m_pageOpen)
            return;
        if (m_paged && m_footerHeight > 0) {
            // The footer has a fixed place at the foot, however far the body came.
            m_y = bodyBottom();
            placeBand(m_def.pageFooterBand);
        }
        m_pageOpen = false;
        handOutPiece();
    }

    // The page (paged layout) or the lines laid out since the last piece.
    void handOutPiece()
    {
        // Whatever follows on this page is placed from m_y down, which is what flowEnd promises to
        // the writers. Only the drawn items are cleared: in continuous layout the same page goes
        // on with its number and height.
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
        // Needs at least one column, which openPage() checks before calling.
        const double right = m_columnLeft.last() + m_def.columns.last().width;
        addLine(QRectF(left(), m_y, right - left(), 0));
        m_y += 0.8;
    }

    // The lines of the filters band: each declared filter with a value, its
    // caption and the value's lines. Made once: the parameters do not change.
    struct FilterLine
    {
        QString caption;
        QStringList lines;
    };

    const QList<FilterLine> &filterLines()
    {
        if (m_filterLinesMade)
            return m_filterLines;
        m_filterLinesMade = true;
        const double captionWidth = std::min(m_def.filtersBand.captionWidth, width());
        for (const ReportParameter &declared : m_def.parameters) {
            if (!declared.isFilter())
                continue;
            const TParam *param = m_params.FindParam(declared.name);
            const QString value = param ? param->AsString().trimmed() : QString();
            if (value.isEmpty())
                continue;
            const QString caption = declared.caption.isEmpty() ? declared.name : declared.caption;
            m_filterLines.append({ caption + u':', filterValueLines(value, captionWidth) });
        }
        return m_filterLines;
    }

    // A filter's value in lines as wide as the table: on paper in the
    // report's font, in plain text (continuous layout) in characters of
    // the text's grid.
    QStringList filterValueLines(const QString &value, double captionWidth)
    {
        if (m_paged)
            return m_measure.wrapped(
                value, m_def.fontSize, width() - captionWidth - 2 * cellPadding);
        const ReportTextGrid grid(format());
        const int start = grid.charAt(left() + captionWidth);
        const int end = std::max(grid.tableChars(), grid.charAt(left() + width()));
        return wrappedText(value, std::max(10, end - start),
            [](const QString &line) { return double(line.size()); });
    }

    // Must agree with how far placeFilters() moves m_y, one row per value line plus the band's own
    // height, or the room asked for at the report's end would be wrong. The caption shares the
    // first line of its value.
    double filtersHeight()
    {
        qsizetype lines = 0;
        for (const FilterLine &line : filterLines())
            lines += line.lines.size();
        return lines * m_rowHeight + m_def.filtersBand.height();
    }

    void placeFilters()
    {
        const double captionWidth = std::min(m_def.filtersBand.captionWidth, width());
        for (const FilterLine &line : filterLines()) {
            addText(QRectF(left(), m_y, captionWidth - cellPadding, m_rowHeight), line.caption,
                ReportAlign::Left, true);
            for (const QString &text : line.lines) {
                addText(QRectF(left() + captionWidth, m_y, width() - captionWidth, m_rowHeight),
                    text, ReportAlign::Left, false);
                m_y += m_rowHeight;
            }
        }
        placeBand(m_def.filtersBand);
    }

    // Items are placed from the left margin and the band's top. m_y moves only after the last one,
    // so their order in the band does not affect their places.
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

    // The cell lies at the current m_y, so a line's cells must be placed before advanceLine().
    QRectF cellRect(qsizetype column) const
    {
        return QRectF(m_columnLeft.at(column) + cellPadding, m_y,
            m_def.columns.at(column).width - 2 * cellPadding, m_rowHeight);
    }

    // Empty texts leave nothing on the page, so callers need not test for them. A font size of 0
    // stands for the report's own.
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
        if (std::optional<QVariant> common = m_def.commonValue(key, m_params, m_now))
            return common;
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

    // The definition, the rows and the parameters are only referred to and must outlive the
    // layout.
    const ReportDefinition &m_def;
    ReportCursor &m_rows;
    const TParams &m_params;
    QDateTime m_now;
    QLocale m_locale;
    const bool m_paged;
    TextMeasure m_measure;
    ReportRunControl *m_control = nullptr;

    // Positions in the cursor's rows, in the order of the definition's columns; the lists for
    // groups and totalsBy are parallel to theirs in the same way.
    QList<int> m_columnField;
    QList<int> m_groupField;
    QList<int> m_splitFields;
    QList<int> m_totalsByField;
    QList<double> m_columnLeft;
    QList<SplitTotals> m_groupTotals;
    SplitTotals m_reportTotals;
    QList<QList<TotalsByBlock>> m_totalsBy;
    QList<QHash<QString, qsizetype>> m_totalsByIndex;
    QStringList m_openHeaders; // per level: the header shown, until its footer
    QList<FilterLine> m_filterLines;
    bool m_filterLinesMade = false;
    QVariantList m_previous;
    bool m_hasPrevious = false;
    // Points at a caller's row just while a caption is evaluated and is set back to null at once,
    // so it never outlives that row.
    const QVariantList *m_row = nullptr;

    ReportPage m_page;
    QList<ReportPage> m_ready;
    // Opened counts pages begun and gives them their numbers; done is the number of the last one
    // handed out. They differ while pages wait in m_ready.
    int m_pagesOpened = 0;
    int m_pagesDone = 0;
    int m_linesInPiece = 0;
    double m_rowHeight = 0;
    double m_footerHeight = 0;
    double m_pageBottom = 0;
    double m_y = 0;
    bool m_pageOpen = false;
    bool m_pageHasBody = false;
    bool m_pageHasLeadIn = false; // the first page's title or filters
    bool m_finished = false;
};

// Throws ReportError when the definition names a field the rows lack, so the cursor must already
// know its fields.
ReportLayout::ReportLayout(
    const ReportDefinition &def, ReportCursor &rows, const TParams &params, Mode mode)
    : m_builder(std::make_unique<Builder>(def, rows, params, mode == Mode::Paged))
{ }

// Defined here because the builder is a complete type only in this file, which its deletion
// requires.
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
