#include "platform/reports/XlsxWorkbook.h"

#include "platform/reports/ReportError.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <utility>
#include <xlsxwriter.h>

// The sheets and formats belong to the workbook and are freed with it, so none of these pointers
// may be used once workbook_close() has run.
struct XlsxWorkbook::Book
{
    QString partName; // the file being written, renamed at close
    QByteArray partPath; // its local 8-bit name for the library
    // Kept here so that the pointer handed over in the options outlives the constructor.
    QByteArray tempDir;
    lxw_workbook *workbook = nullptr;
    lxw_worksheet *rows = nullptr;
    lxw_worksheet *details = nullptr;
    lxw_format *caption = nullptr;
    lxw_format *text = nullptr;
    lxw_format *date = nullptr;
    // One entry per column, null where the column has no number format, so that a column's index
    // finds its format.
    QList<lxw_format *> numbers;

    ~Book()
    {
        if (workbook) {
            // The library writes the file when freeing the workbook object;
            // an abandoned one is written and removed.
            workbook_close(workbook);
            QFile::remove(partName);
        }
    }
};

namespace {

// The result is a temporary at the call sites here, so constData() on it holds just until the end
// of that statement.
QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// A name beside `fileName` that nothing else uses, for the file being written.
QString partNameFor(const QString &fileName)
{
    // Opening the probe also shows that the folder can be written to. The same folder keeps the
    // later rename within one file system.
    QTemporaryFile probe(fileName + QStringLiteral(".XXXXXX.part"));
    if (!probe.open())
        return QString();
    return probe.fileName(); // removed with the probe; the name is kept
}

// Gives an invalid date when the value cannot be read as one, and writeCell() then writes the text
// instead.
QDate dateOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString text = value.toString().trimmed();
    // Ten characters cut off a time part: "2026-03-01T08:30:00" is read as "2026-03-01". A text
    // such as "01/03/2026" fails here and is read by the second pattern, which must match the
    // whole text.
    QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
        date = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    return date;
}

} // namespace

XlsxWorkbook::XlsxWorkbook(
    const QString &fileName, const QString &sheetName, const QList<Column> &columns)
    : m_book(std::make_unique<Book>())
    , m_columns(columns)
    , m_fileName(fileName)
{
    m_book->partName = partNameFor(fileName);
    if (m_book->partName.isEmpty())
        fail(QStringLiteral("não é possível criar arquivos na pasta \"%1\"")
                 .arg(QFileInfo(fileName).absolutePath()));
    m_book->partPath = QFile::encodeName(m_book->partName);
    m_book->tempDir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options {};
    // In this mode a finished row is flushed to a temporary file, so cells must be written in row
    // order and a past row cannot be changed.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = m_book->tempDir.data();
    options.use_zip64 = LXW_TRUE;
    m_book->workbook = workbook_new_opt(m_book->partPath.constData(), &options);
    if (!m_book->workbook)
        fail(QStringLiteral("a planilha não pôde ser criada"));
    m_book->rows = workbook_add_worksheet(m_book->workbook, utf8(sheetName).constData());
    // A throw from here still destroys m_book, though not through ~XlsxWorkbook(), and ~Book()
    // removes the part file.
    if (!m_book->rows)
        fail(QStringLiteral("nome de planilha inválido: \"%1\"").arg(sheetName));

    m_book->caption = workbook_add_format(m_book->workbook);
    format_set_bold(m_book->caption);
    format_set_bottom(m_book->caption, LXW_BORDER_THIN);
    m_book->text = workbook_add_format(m_book->workbook);
    // "@" is the spreadsheet's text format, which stops a code such as "007" from turning into a
    // number when its cell is edited.
    format_set_num_format(m_book->text, "@");
    m_book->date = workbook_add_format(m_book->workbook);
    format_set_num_format(m_book->date, "dd/mm/yyyy");
    for (int c = 0; c < columns.size(); ++c) {
        const Column &column = columns.at(c);
        lxw_format *number = nullptr;
        if (column.type == Column::Type::Number && !column.numberFormat.isEmpty()) {
            number = workbook_add_format(m_book->workbook);
            format_set_num_format(number, utf8(column.numberFormat).constData());
        }
        // Appended for every column, also when null, to keep the list in step with the column
        // indexes.
        m_book->numbers.append(number);
        lxw_format *columnFormat = column.type == Column::Type::Text ? m_book->text
            : column.type == Column::Type::Date                      ? m_book->date
                                                                     : number;
        worksheet_set_column(m_book->rows, lxw_col_t(c), lxw_col_t(c), column.width, columnFormat);
        worksheet_write_string(
            m_book->rows, 0, lxw_col_t(c), utf8(column.caption).constData(), m_book->caption);
    }
    worksheet_freeze_panes(m_book->rows, 1, 0);
}

// Defined here, where Book is a complete type, because unique_ptr needs that to delete it.
XlsxWorkbook::~XlsxWorkbook() = default;

void XlsxWorkbook::fail(const QString &cause) const
{
    // The two-argument arg() replaces both places in one pass, so a "%2" inside the file name is
    // left as it is.
    throw ReportError(
        QObject::tr("Não foi possível gravar o arquivo \"%1\": %2.").arg(m_fileName, cause));
}

void XlsxWorkbook::addRow(const QVariantList &values)
{
    if (m_closed)
        fail(QStringLiteral("a planilha já foi fechada"));
    // The new row needs m_rows + 2 sheet rows, captions included. With 1048574 rows written the
    // sum is 1048576 and the row still fits; with 1048575 it is refused.
    if (m_rows + 2 > maxRows)
        fail(QStringLiteral("mais de %1 linhas não cabem numa planilha").arg(maxRows - 1));
    // Counted before the cells are written, so the first data row lands on sheet row 1, below the
    // captions.
    ++m_rows;
    // Missing values leave their cells empty, and values beyond the last column are ignored.
    for (int c = 0; c < m_columns.size() && c < values.size(); ++c)
        writeCell(c, values.at(c));
}

void XlsxWorkbook::writeCell(int column, const QVariant &value)
{
    if (value.isNull())
        return;
    const lxw_row_t row = lxw_row_t(m_rows);
    const lxw_col_t col = lxw_col_t(column);
    lxw_worksheet *sheet = m_book->rows;
    switch (m_columns.at(column).type) {
    case Column::Type::Number: {
        bool ok = false;
        // A numeric text converts too: "12.5" becomes a number, while "12,5" does not and goes on
        // to the text cell below.
        const double number = value.toDouble(&ok);
        if (ok) {
            worksheet_write_number(sheet, row, col, number, m_book->numbers.at(column));
            return;
        }
        break;
    }
    case Column::Type::Date: {
        const QDate date = dateOf(value);
        if (date.isValid()) {
            lxw_datetime when { date.year(), date.month(), date.day(), 0, 0, 0 };
            worksheet_write_datetime(sheet, row, col, &when, m_book->date);
            return;
        }
        break;
    }
    case Column::Type::Text:
        break;
    }
    // Reached by text columns and by values that did not convert to their column's type.
    worksheet_write_string(sheet, row, col, utf8(value.toString()).constData(), m_book->text);
}

void XlsxWorkbook::addTable(
    const QString &sheetName, const QList<Column> &columns, const QList<QVariantList> &rows)
{
    lxw_worksheet *sheet = workbook_add_worksheet(m_book->workbook, utf8(sheetName).constData());
    if (!sheet)
        fail(QStringLiteral("nome de planilha inválido: \"%1\"").arg(sheetName));
    QList<lxw_format *> formats;
    for (int c = 0; c < columns.size(); ++c) {
        lxw_format *format = m_book->text;
        if (columns.at(c).type == Column::Type::Number) {
            format = workbook_add_format(m_book->workbook);
            format_set_num_format(format, utf8(columns.at(c).numberFormat).constData());
        }
        formats.append(format);
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), columns.at(c).width, format);
        worksheet_write_string(
            sheet, 0, lxw_col_t(c), utf8(columns.at(c).caption).constData(), m_book->caption);
    }
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns.size() && c < rows.at(r).size(); ++c) {
            const QVariant &value = rows.at(r).at(c);
            if (value.isNull())
                continue;
            if (columns.at(c).type == Column::Type::Number)
                worksheet_write_number(
                    sheet, lxw_row_t(r + 1), lxw_col_t(c), value.toDouble(), formats.at(c));
            else
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c),
                    utf8(value.toString()).constData(), m_book->text);
        }
    }
    worksheet_freeze_panes(sheet, 1, 0);
}

void XlsxWorkbook::setProperties(
    const QString &title, const QString &subject, const QString &author)
{
    QByteArray titleText = utf8(title);
    QByteArray subjectText = utf8(subject);
    QByteArray authorText = utf8(author);
    lxw_doc_properties properties {};
    properties.title = titleText.data();
    properties.subject = subjectText.data();
    properties.author = authorText.data();
    // The library keeps copies of the texts.
    if (workbook_set_properties(m_book->workbook, &properties) != LXW_NO_ERROR)
        fail(QStringLiteral("as propriedades da planilha não puderam ser gravadas"));
}

void XlsxWorkbook::setDetails(const QString &sheetName, const QList<QPair<QString, QString>> &pairs)
{
    // The sheet pointer doubles as the mark that this method has already run.
    if (m_book->details)
        fail(QStringLiteral("a segunda planilha já foi escrita"));
    m_book->details = workbook_add_worksheet(m_book->workbook, utf8(sheetName).constData());
    if (!m_book->details)
        fail(QStringLiteral("nome de planilha inválido: \"%1\"").arg(sheetName));
    lxw_format *bold = workbook_add_format(m_book->workbook);
    format_set_bold(bold);
    int widest = 10;
    for (int i = 0; i < pairs.size(); ++i) {
        worksheet_write_string(
            m_book->details, lxw_row_t(i), 0, utf8(pairs.at(i).first).constData(), bold);
        worksheet_write_string(
            m_book->details, lxw_row_t(i), 1, utf8(pairs.at(i).second).constData(), m_book->text);
        widest = std::max(widest, int(pairs.at(i).first.size()));
    }
    // The caption column is 12 to 40 characters wide: a longest caption of 7 gives 10 + 2 = 12,
    // and one of 50 is cut to 40.
    worksheet_set_column(m_book->details, 0, 0, std::min(widest + 2, 40), nullptr);
    worksheet_set_column(m_book->details, 1, 1, 90, nullptr);
}

void XlsxWorkbook::close()
{
    if (m_closed)
        return;
    // Without columns the last column index would be -1, so no filter is set.
    if (!m_columns.isEmpty())
        worksheet_autofilter(
            m_book->rows, 0, 0, lxw_row_t(m_rows), lxw_col_t(m_columns.size() - 1));
    // workbook_close() frees the workbook even when it fails, so the pointer is cleared first to
    // keep ~Book() from closing it again.
    lxw_workbook *workbook = std::exchange(m_book->workbook, nullptr);
    const lxw_error error = workbook_close(workbook);
    // Set before the error checks: after a failure a further close() does nothing and addRow() is
    // refused.
    m_closed = true;
    if (error != LXW_NO_ERROR) {
        QFile::remove(m_book->partName);
        fail(QString::fromUtf8(lxw_strerror(error)));
    }
    // rename() replaces an existing file in one step.
    if (std::rename(m_book->partPath.constData(), QFile::encodeName(m_fileName).constData()) != 0) {
        QFile::remove(m_book->partName);
        fail(QStringLiteral("o arquivo não pôde ser substituído"));
    }
}
