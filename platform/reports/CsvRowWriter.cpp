/*
 * Formats values as CSV fields and writes each finished line straight to the device. Captions and
 * rows both end in writeLine, which does nothing once a write has failed, so a caller may write
 * many rows and test ok() at the end.
 */
#include "platform/reports/CsvRowWriter.h"

#include <QIODevice>
#include <QLocale>

namespace {

QString quotedText(QString text)
{
    if (!text.isEmpty()) {
        const QChar first = text.at(0);
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@')
            text.prepend(u'\'');
    }
    text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

} // namespace

CsvRowWriter::CsvRowWriter(QIODevice &out, Dialect dialect)
    : m_out(out)
    , m_dialect(dialect)
{
    static const char byteOrderMark[] = "\xEF\xBB\xBF";
    m_ok = m_out.write(byteOrderMark, 3) == 3;
}

QString CsvRowWriter::textOf(const Cell &cell) const
{
    // A null leaves the field bare, while an empty text is written as a pair of quotes.
    if (cell.value.isNull())
        return QString();
    if (cell.numeric) {
        bool isNumber = false;
        const double number = cell.value.toDouble(&isNumber);
        // A numeric cell whose value does not convert falls through and is written as quoted text.
        if (isNumber) {
            QString text = QLocale::c().toString(number, 'f', qMax(0, cell.decimals));
            // The C locale gives a point and no grouping: 1234.5 with two decimals is "1234.50",
            // then "1234,50".
            if (m_dialect.decimalSign != u'.')
                text.replace(u'.', m_dialect.decimalSign);
            return text;
        }
    }
    return quotedText(cell.value.toString());
}

void CsvRowWriter::writeCaptions(const QStringList &captions)
{
    QStringList fields;
    for (const QString &caption : captions)
        fields.append(quotedText(caption));
    writeLine(fields);
}

void CsvRowWriter::writeRow(const QList<Cell> &cells)
{
    QStringList fields;
    fields.reserve(cells.size());
    for (const Cell &cell : cells)
        fields.append(textOf(cell));
    writeLine(fields);
}

void CsvRowWriter::writeLine(const QStringList &fields)
{
    if (!m_ok)
        return;
    const QByteArray line = (fields.join(m_dialect.separator) + QStringLiteral("\r\n")).toUtf8();
    m_ok = m_out.write(line) == line.size();
}
