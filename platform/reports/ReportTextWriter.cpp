#include "platform/reports/ReportTextWriter.h"

#include "platform/reports/ReportError.h"
#include "platform/reports/ReportLayout.h"
#include "platform/reports/ReportPageStore.h"
#include "platform/reports/ReportRunControl.h"

#include <QIODevice>
#include <QMap>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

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
    // The doubled key leaves room for the rule bit: at 12.34 mm a rule gets 2468 and a text 2469,
    // while 12.35 mm starts at 2470.
    return qint64(std::llround(y * 100.0)) * 2 + (rule ? 0 : 1);
}

// A text at its place on the grid. A left-aligned text of a table column
// longer than its box is cut at the box's end, marked with an ellipsis, so
// that the columns after it keep their places; a number (aligned right) and
// a text across columns (a heading, a filter) are never cut.
Placed placeText(const ReportOp &op, const ReportTextGrid &grid)
{
    const int first = grid.charAt(op.rect.left());
    const int last = grid.charAt(op.rect.right());
    const int room = std::max(0, last - first);
    QString text = op.text;
    if (op.align == ReportAlign::Left && room > 1 && text.size() > room
        && grid.inOneColumn(op.rect.left(), op.rect.right()))
        text = text.left(room - 1) + QChar(0x2026);
    const int length = int(text.size());
    int start = first;
    if (op.align == ReportAlign::Right)
        start = first + std::max(0, room - length);
    else if (op.align == ReportAlign::Center)
        start = first + std::max(0, (room - length) / 2);
    return { start, text, false };
}

// One line of texts, or one line of rules: a rule never shares a line with texts.
QString lineOf(QList<Placed> pieces)
{
    // Stable, so pieces with the same start column keep the order in which the layout gave them.
    std::stable_sort(pieces.begin(), pieces.end(),
        [](const Placed &a, const Placed &b) { return a.start < b.start; });
    QString line;
    for (const Placed &piece : pieces) {
        int start = piece.start;
        if (piece.rule) {
            if (start < line.size())
                start = int(line.size());
        } else if (!line.isEmpty() && start <= line.size()) {
            // Texts are parted by at least one blank: after "abc", a text meant for column 3 or
            // less starts at 4. Rules may touch.
            start = int(line.size()) + 1;
        }
        line += QString(start - line.size(), u' ');
        line += piece.text;
    }
    while (line.endsWith(u' '))
        line.chop(1);
    return line;
}

class TextOutput
{
public:
    TextOutput(QIODevice &out, const ReportPageFormat &format, double cellWidth, bool formFeeds)
        : m_out(out)
        , m_grid(format, cellWidth)
        , m_formFeeds(formFeeds)
    { }

    void add(const ReportPage &piece)
    {
        if (piece.number != m_pageNumber) {
            flushBelow(std::numeric_limits<qint64>::max());
            if (m_formFeeds && m_pageNumber > 0)
                m_text += u'\f';
            m_pageNumber = piece.number;
        }
        for (const ReportOp &op : piece.ops) {
            if (op.kind == ReportOp::Kind::Text) {
                m_lines[lineKey(op.rect.top(), false)].append(placeText(op, m_grid));
            } else if (op.rect.height() == 0 && op.rect.width() > 0) {
                const int start = m_grid.charAt(op.rect.left());
                const int end = m_grid.charAt(op.rect.right());
                m_lines[lineKey(op.rect.top(), true)].append(
                    { start, QString(std::max(1, end - start), u'-'), true });
            }
        }
        flushBelow(lineKey(piece.flowEnd, true));
        writeOut();
    }

    void finish(int pageCount)
    {
        flushBelow(std::numeric_limits<qint64>::max());
        m_text.replace(ReportPage::pageCountMark(), QString::number(pageCount));
        m_holding = false;
        writeOut();
    }

private:
    void flushBelow(qint64 key)
    {
        while (!m_lines.isEmpty() && m_lines.firstKey() < key) {
            const QString line = lineOf(m_lines.take(m_lines.firstKey()));
            // From here on writeOut keeps everything back, including lines of the same batch that
            // precede the mark, so the output order holds.
            if (line.contains(ReportPage::pageCountMark()))
                m_holding = true;
            m_text += line;
            m_text += u'\n';
        }
    }

    void writeOut()
    {
        if (m_holding || m_text.isEmpty())
            return;
        const QByteArray bytes = m_text.toUtf8();
        if (m_out.write(bytes) != bytes.size())
            throw ReportError(QStringLiteral("Não foi possível gravar o texto do relatório: %1")
                                  .arg(m_out.errorString()));
        m_text.clear();
    }

    QIODevice &m_out;
    const ReportTextGrid m_grid;
    const bool m_formFeeds;
    QMap<qint64, QList<Placed>> m_lines;
    QString m_text;
    int m_pageNumber = 0;
    bool m_holding = false;
};

} // namespace

void ReportTextWriter::write(
    ReportLayout &layout, QIODevice &out, ReportRunControl *control, double cellWidth)
{
    TextOutput text(out, layout.format(), cellWidth, false);
    ReportPage piece;
    qint64 pieces = 0;
    while (layout.nextPage(piece)) {
        text.add(piece);
        ReportRunControl::step(control, ReportProgress::Stage::Writing, ++pieces);
    }
    text.finish(layout.pagesLaidOut());
}

void ReportTextWriter::writePages(const ReportPageFormat &format, const ReportPageStore &pages,
    QIODevice &out, ReportRunControl *control)
{
    TextOutput text(out, format, ReportTextGrid::defaultCellWidth, true);
    const QString count = QString::number(pages.count());
    for (int i = 0; i < pages.count(); ++i) {
        ReportRunControl::step(control, ReportProgress::Stage::Writing, i, pages.count());
        const ReportPage page = pages.page(i);
        text.add(page.hasPageCountMark() ? page.withPageCount(count) : page);
    }
    text.finish(pages.count());
}
