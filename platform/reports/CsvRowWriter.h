#pragma once

#include "platform/reports/krdreports_export.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QVariant>

class QIODevice;

// Rows of values as CSV for spreadsheets, written as they come:
//  - UTF-8 with a byte-order mark, so that spreadsheets read the accents;
//  - one separator between values and "\r\n" after each row;
//  - numbers with the chosen decimal sign, no grouping and fixed decimals;
//  - every text quoted (quotes doubled inside), so that an import that takes
//    quoted fields as text keeps codes such as "0001" with their zeros, and a
//    text that a spreadsheet would run as a formula (leading "=", "+", "-",
//    "@") after an apostrophe.
// The Brazilian form (";" and decimal comma) is the default; the other
// (",", decimal point) is for spreadsheets in other languages.
class KRDREPORTS_EXPORT CsvRowWriter
{
public:
    struct Dialect
    {
        QChar separator = u';';
        QChar decimalSign = u',';

        static Dialect brazilian() { return {}; }
        static Dialect international() { return { u',', u'.' }; }
    };

    // A number cell shows `decimals` digits after the sign; a text cell its text.
    struct Cell
    {
        QVariant value;
        bool numeric = false;
        int decimals = 0;

        static Cell text(const QString &text) { return { text, false, 0 }; }
        static Cell number(const QVariant &value, int decimals)
        {
            return { value, true, decimals };
        }
    };

    // Writes the byte-order mark at once. `out` must stay open while rows are written.
    CsvRowWriter(QIODevice &out, Dialect dialect = Dialect::brazilian());

    void writeCaptions(const QStringList &captions);
    void writeRow(const QList<Cell> &cells);
    // False after a write failed (the device's error string says why).
    bool ok() const { return m_ok; }

    QString textOf(const Cell &cell) const;

private:
    void writeLine(const QStringList &fields);

    QIODevice &m_out;
    Dialect m_dialect;
    bool m_ok = true;
};
