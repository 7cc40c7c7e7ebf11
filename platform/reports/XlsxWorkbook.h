#pragma once

#include "platform/reports/krdreports_export.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <memory>

// A spreadsheet file written row by row in constant memory: one data sheet
// whose first row holds the captions (frozen, with an auto-filter over the
// rows written), typed cells by column, and a second sheet of caption and
// value pairs (what the rows were selected by).
//
//     XlsxWorkbook book(path, "Consumo", columns);
//     for (...) book.addRow(values);
//     book.setDetails("Filtros", { { "Período", "01/03/2026 a 31/03/2026" } });
//     book.close();
//
// The file appears whole at close() (written beside it under a temporary name
// and renamed), so an earlier file of that name stays intact until then and
// after any failure. Throws ReportError naming the file and the cause.
class KRDREPORTS_EXPORT XlsxWorkbook
{
public:
    struct Column
    {
        enum class Type {
            Text, // written as text, also when it looks like a number (codes keep their zeros)
            Number, // a numeric cell; `numberFormat` such as "#,##0.000"
            Date // a date cell (from a QDate, a date-time or an ISO text), shown dd/mm/yyyy
        };
        QString caption;
        Type type = Type::Text;
        QString numberFormat;
        double width = 12; // in characters
    };

    XlsxWorkbook(const QString &fileName, const QString &sheetName, const QList<Column> &columns);
    ~XlsxWorkbook(); // abandons an unclosed file: nothing is left behind

    XlsxWorkbook(const XlsxWorkbook &) = delete;
    XlsxWorkbook &operator=(const XlsxWorkbook &) = delete;

    // One value per column; a null value leaves its cell empty; a value that
    // does not fit its column's type is written as text.
    void addRow(const QVariantList &values);
    qint64 rowCount() const { return m_rows; }
    // The document's title, subject and author, as a spreadsheet program
    // shows them in the file's properties.
    void setProperties(const QString &title, const QString &subject, const QString &author);
    // A further sheet of a few rows (not streamed: they are held until
    // written), a caption row and typed cells by column as on the first
    // sheet, written once after the rows.
    void addTable(
        const QString &sheetName, const QList<Column> &columns, const QList<QVariantList> &rows);
    // The second sheet, written once, after the rows or before them.
    void setDetails(const QString &sheetName, const QList<QPair<QString, QString>> &pairs);
    void close();

    // The longest sheet that the format allows, captions included.
    static constexpr qint64 maxRows = 1048576;

private:
    struct Book;

    void writeCell(int column, const QVariant &value);
    [[noreturn]] void fail(const QString &cause) const;

    std::unique_ptr<Book> m_book;
    QList<Column> m_columns;
    QString m_fileName;
    qint64 m_rows = 0;
    bool m_closed = false;
};
