#include "platform/reports/ReportTextWriter.h"

#include <QMap>
#include <algorithm>
#include <cmath>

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
    return qint64(std::llround(y * 100.0)) * 2 + (rule ? 0 : 1);
}

int columnOf(double mm, double marginLeft, double cellWidth)
{
    return std::max(0, int(std::lround((mm - marginLeft) / cellWidth)));
}

Placed placeText(const ReportOp &op, double marginLeft, double cellWidth)
{
    const int first = columnOf(op.rect.left(), marginLeft, cellWidth);
    const int last = columnOf(op.rect.right(), marginLeft, cellWidth);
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
    std::stable_sort(pieces.begin(), pieces.end(),
        [](const Placed &a, const Placed &b) { return a.start < b.start; });
    QString line;
    for (const Placed &piece : pieces) {
        int start = piece.start;
        if (piece.rule) {
            if (start < line.size())
                start = int(line.size());
        } else if (!line.isEmpty() && start <= line.size()) {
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

QString ReportTextWriter::write(const ReportDocument &doc, double cellWidth)
{
    QString out;
    for (const ReportPage &page : doc.pages) {
        QMap<qint64, QList<Placed>> lines;
        for (const ReportOp &op : page.ops) {
            if (op.kind == ReportOp::Kind::Text) {
                lines[lineKey(op.rect.top(), false)].append(
                    placeText(op, doc.marginLeft, cellWidth));
            } else if (op.rect.height() == 0 && op.rect.width() > 0) {
                const int start = columnOf(op.rect.left(), doc.marginLeft, cellWidth);
                const int end = columnOf(op.rect.right(), doc.marginLeft, cellWidth);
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
