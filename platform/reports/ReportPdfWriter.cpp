/*
 * Writes stored pages as a PDF in one of two ways. When the report's family has a standard PDF
 * counterpart and its texts fit WinAnsi, StandardFontPdf writes the objects itself; otherwise
 * ReportPainter draws on a QPdfWriter. The direct way needs begin(), then page() per page, then
 * finish(): object offsets gather in m_offsets as the bytes go out, and finish() turns them into
 * the cross-reference table. FontWidths supplies the report font's measures, with which texts are
 * cut, aligned and centred.
 */
#include "platform/reports/ReportPdfWriter.h"

#include "platform/reports/ReportError.h"
#include "platform/reports/ReportPageStore.h"
#include "platform/reports/ReportPainter.h"
#include "platform/reports/ReportRunControl.h"

#include <QFont>
#include <QHash>
#include <QIODevice>
#include <QPdfWriter>
#include <QRawFont>
#include <array>
#include <cmath>
#include <optional>

namespace {

constexpr double pointsPerMm = 72.0 / 25.4;

// Unicode of the WinAnsi codes 0x80 to 0x9F (0 where the code is unused);
// the codes 0x20 to 0x7E and 0xA0 to 0xFF are the Unicode ones.
constexpr std::array<char16_t, 32> winAnsiHigh { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020,
    0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D,
    0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

std::optional<uchar> winAnsi(QChar c)
{
    const char16_t u = c.unicode();
    // Unicode 0x80 to 0x9F are control characters and fail this test; the codes of that range
    // stand for other characters, found through the table.
    if ((u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF))
        return uchar(u);
    for (size_t i = 0; i < winAnsiHigh.size(); ++i) {
        // The position gives the code: the em dash 0x2014 is entry 23, so it becomes 0x97. The
        // test for 0 keeps a null character from matching an unused entry.
        if (winAnsiHigh[i] == u && u != 0)
            return uchar(0x80 + i);
    }
    return std::nullopt;
}

// The standard PDF font whose widths are those of `family` (the Liberation
// fonts are metric-compatible with them), if any.
QString standardFontOf(const QString &family, bool bold)
{
    // Compared trimmed and in lower case, so " Arial " matches too; names added to the lists below
    // must be in lower case.
    const QString f = family.trimmed().toLower();
    const auto is = [&](std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (f == QLatin1String(name))
                return true;
        }
        return false;
    };
    if (is({ "liberation sans", "arial", "helvetica", "arimo" }))
        return bold ? QStringLiteral("Helvetica-Bold") : QStringLiteral("Helvetica");
    if (is({ "liberation serif", "times new roman", "times", "tinos" }))
        return bold ? QStringLiteral("Times-Bold") : QStringLiteral("Times-Roman");
    if (is({ "liberation mono", "courier new", "courier", "cousine" }))
        return bold ? QStringLiteral("Courier-Bold") : QStringLiteral("Courier");
    return QString();
}

bool fitsWinAnsi(const ReportPageStore &pages)
{
    // Printable Latin-1 lies wholly within WinAnsi, so this answer from the store saves reading
    // the pages back from its file.
    if (pages.latin1Only())
        return true;
    for (int i = 0; i < pages.count(); ++i) {
        const ReportPage page = pages.page(i);
        // The mark for the page count is not a WinAnsi character itself; "0" stands in for it,
        // since the number put there later has nothing but digits.
        for (const ReportOp &op : page.withPageCount(QStringLiteral("0")).ops) {
            for (const QChar c : op.text) {
                if (!winAnsi(c))
                    return false;
            }
        }
    }
    return true;
}

// Widths of the WinAnsi codes in thousandths of the font size, from the
// report's font without hinting.
struct FontWidths
{
    QString name; // the standard font's name
    std::array<double, 256> widths {};
    double ascent = 0; // thousandths
    double descent = 0;

    FontWidths(const QString &family, bool bold, const QString &standardName)
        : name(standardName)
    {
        QFont font(family);
        font.setBold(bold);
        QRawFont raw = QRawFont::fromFont(font);
        // At 1000 pixels per em, advances, ascent and descent come out directly in thousandths of
        // the font size, the unit PDF uses for glyph widths.
        raw.setPixelSize(1000);
        ascent = raw.ascent();
        descent = raw.descent();
        for (int code = 0x20; code < 0x100; ++code) {
            const QChar c = code >= 0x80 && code < 0xA0 ? QChar(winAnsiHigh[code - 0x80])
                                                        : QChar(char16_t(code));
            // An unused code keeps the width 0 it was initialised with.
            if (c.unicode() == 0)
                continue;
            const QList<quint32> glyphs = raw.glyphIndexesForString(QString(c));
            if (glyphs.isEmpty())
                continue;
            const QList<QPointF> advances
                = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
            widths[code] = advances.isEmpty() ? 0 : advances.first().x();
        }
    }

    double width(const QByteArray &codes, double size) const
    {
        double sum = 0;
        // The cast matters where char is signed: code 0xE9 would otherwise be a negative index.
        for (const char c : codes)
            sum += widths[uchar(c)];
        return sum * size / 1000.0;
    }
};

// A PDF written object by object as the pages come: text in the standard
// fonts (one text operator per text, so text stays text), lines as paths,
// each page's content compressed.
class StandardFontPdf
{
public:
    // Keeps a reference to `out`, which must outlive this object. The family must be one
    // standardFontOf() knows, or the font objects would have no name; write() makes sure of that
    // through usesStandardFonts().
    StandardFontPdf(QIODevice &out, const ReportPageFormat &format)
        : m_out(out)
        , m_format(format)
        , m_regular(format.fontFamily, false, standardFontOf(format.fontFamily, false))
        , m_bold(format.fontFamily, true, standardFontOf(format.fontFamily, true))
    { }

    void begin()
    {
        // The four bytes above 127 in the comment tell transfer programs that the file is binary.
        write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        // Slots 0 to 4 are reserved, so the first page gets number 5. The page tree, object 2, is
        // referred to from the start but written in finish(), when its children are known.
        m_offsets.resize(firstPageObject, 0);
        object(catalogObject, "<< /Type /Catalog /Pages 2 0 R >>");
        object(regularObject,
            "<< /Type /Font /Subtype /Type1 /BaseFont /" + m_regular.name.toLatin1()
                + " /Encoding /WinAnsiEncoding >>");
        object(boldObject,
            "<< /Type /Font /Subtype /Type1 /BaseFont /" + m_bold.name.toLatin1()
                + " /Encoding /WinAnsiEncoding >>");
    }

    void page(const ReportPage &page)
    {
        const QByteArray content = contentOf(page);
        // Level 1 favours speed. qCompress() puts the four-byte length before the zlib stream, and
        // FlateDecode would fail on it.
        const QByteArray packed = qCompress(content, 1).mid(4); // zlib stream without Qt's size
        // Two numbers per page, the page and then its content: the third page has objects 9 and
        // 10.
        const int pageObject = int(m_offsets.size());
        m_offsets.resize(pageObject + 2, 0);
        m_pageObjects.append(pageObject);
        object(pageObject,
            QByteArray("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ") + number(paperWidth()) + ' '
                + number(paperHeight())
                + "] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents "
                + QByteArray::number(pageObject + 1) + " 0 R >>");
        // The length counts the packed bytes alone, without the line break before endstream.
        object(pageObject + 1,
            "<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n"
                + packed + "\nendstream");
    }

    void finish(const QString &title)
    {
        QByteArray kids;
        for (int page : std::as_const(m_pageObjects))
            kids += QByteArray::number(page) + " 0 R ";
        object(pagesObject,
            "<< /Type /Pages /Kids [" + kids + "] /Count "
                + QByteArray::number(m_pageObjects.size()) + " >>");
        // The document information takes the next free number, after the last page's content.
        const int info = int(m_offsets.size());
        m_offsets.resize(info + 1, 0);
        object(info, "<< /Title " + textString(title) + " /Creator (KRD) >>");
        // Taken before the table is written, because startxref must give the offset of the word
        // "xref".
        const qint64 xref = m_written;
        // Entries must be exactly 20 bytes long, as readers find them by multiplication; hence the
        // padding to ten digits and the space before the line break. Entry 0 heads the list of
        // free objects.
        QByteArray table = "xref\n0 " + QByteArray::number(m_offsets.size()) + "\n";
        table += "0000000000 65535 f \n";
        for (qsizetype i = 1; i < m_offsets.size(); ++i)
            table += QByteArray::number(m_offsets.at(i)).rightJustified(10, '0') + " 00000 n \n";
        table += "trailer\n<< /Size " + QByteArray::number(m_offsets.size()) + " /Root 1 0 R /Info "
            + QByteArray::number(info) + " 0 R >>\nstartxref\n" + QByteArray::number(xref)
            + "\n%%EOF\n";
        write(table);
    }

private:
    enum { catalogObject = 1, pagesObject = 2, regularObject = 3, boldObject = 4 };
    static constexpr int firstPageObject = 5;

    double paperWidth() const { return m_format.paperSize.width() * pointsPerMm; }
    double paperHeight() const { return m_format.paperSize.height() * pointsPerMm; }

    // A number with two decimals, the way PDF writes it.
    static void appendNumber(QByteArray &out, double value)
    {
        // Works on whole hundredths, so no exponent or locale's comma can get in: -3.456 becomes
        // -346 and is written "-3.46". The sign is taken after rounding, so -0.001 gives "0.00".
        qint64 hundredths = std::llround(value * 100);
        if (hundredths < 0) {
            out += '-';
            hundredths = -hundredths;
        }
        char digits[24];
        int n = 0;
        // Digits come out last first, and at least three of them, so that one stands before the
        // point: 5 hundredths give 5, 0, 0 and are written "0.05".
        do {
            digits[n++] = char('0' + hundredths % 10);
            hundredths /= 10;
        } while (hundredths > 0 || n < 3);
        while (n > 2)
            out += digits[--n];
        out += '.';
        out += digits[1];
        out += digits[0];
    }

    static QByteArray number(double value)
    {
        QByteArray out;
        appendNumber(out, value);
        return out;
    }

    QByteArray contentOf(const ReportPage &page) const
    {
        QByteArray out;
        out.reserve(page.ops.size() * 48);
        // The same quarter of a millimetre as the painter's pen, about 0.71 points, with black for
        // strokes and fills.
        out += number(0.25 * pointsPerMm) + " w 0 G 0 g\n";
        for (const ReportOp &op : page.ops) {
            const double left = op.rect.left() * pointsPerMm;
            // PDF counts upwards from the bottom edge: on paper 297 mm high (841.89 points), a
            // place 10 mm down is at 841.89 - 28.35 = 813.54.
            const double top = paperHeight() - op.rect.top() * pointsPerMm;
            if (op.kind == ReportOp::Kind::Line) {
                appendNumber(out, left);
                out += ' ';
                appendNumber(out, top);
                out += " m ";
                appendNumber(out, op.rect.right() * pointsPerMm);
                out += ' ';
                appendNumber(out, paperHeight() - op.rect.bottom() * pointsPerMm);
                out += " l S\n";
                continue;
            }
            text(out, op);
        }
        return out;
    }

    // One text in its box: cut with an ellipsis when too wide, aligned
    // across, centred down on its box like the painter does.
    void text(QByteArray &out, const ReportOp &op) const
    {
        const FontWidths &font = op.bold ? m_bold : m_regular;
        const double size = op.fontSize;
        const double room = op.rect.width() * pointsPerMm;
        QByteArray codes = encoded(op.text);
        double width = font.width(codes, size);
        if (width > room) {
            const char ellipsis = char(0x85);
            // Characters go from the end until the rest and the ellipsis fit together; if nothing
            // fits, the ellipsis stands alone.
            while (!codes.isEmpty() && font.width(codes + ellipsis, size) > room)
                codes.chop(1);
            codes += ellipsis;
            width = font.width(codes, size);
        }
        // With 100 points of room and a text 40 wide, right adds 60 and centre 30; left stays at
        // the box's edge.
        double x = op.rect.left() * pointsPerMm;
        if (op.align == ReportAlign::Right)
            x += room - width;
        else if (op.align == ReportAlign::Center)
            x += (room - width) / 2;
        const double ascent = font.ascent * size / 1000;
        const double height = (font.ascent + font.descent) * size / 1000;
        // Measured down from the paper's top. With ascent 9 and height 11.1 in a box 20 high whose
        // top is at 100, the baseline is at 100 + 4.45 + 9 = 113.45; it is turned upwards when
        // written.
        const double baseline
            = op.rect.top() * pointsPerMm + (op.rect.height() * pointsPerMm - height) / 2 + ascent;
        out += "BT /";
        out += op.bold ? "F2 " : "F1 ";
        out += number(size) + " Tf " + number(x) + ' ' + number(paperHeight() - baseline) + " Td (";
        for (const char c : codes) {
            // These three have a meaning inside a PDF string. Control characters cannot occur
            // here, since encoded() yields no code below 0x20.
            if (c == '(' || c == ')' || c == '\\')
                out += '\\';
            out += c;
        }
        out += ") Tj ET\n";
    }

    static QByteArray encoded(const QString &text)
    {
        QByteArray codes;
        codes.reserve(text.size());
        // One byte per UTF-16 unit. The question mark is a fallback: write() comes here after
        // fitsWinAnsi() has found a code for the texts' characters.
        for (const QChar c : text)
            codes += char(winAnsi(c).value_or('?'));
        return codes;
    }

    // A document string: UTF-16 with its byte order mark, in hexadecimal.
    static QByteArray textString(const QString &text)
    {
        QByteArray hex = "<FEFF";
        // The title is not bound to WinAnsi and is not part of its test: "São" becomes
        // <FEFF005300E3006F>.
        for (const QChar c : text)
            hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
        return hex + '>';
    }

    void object(int number, const QByteArray &body)
    {
        // Noted before writing, as the table must point at the object's first byte. The slot must
        // exist already, so callers resize m_offsets first.
        m_offsets[number] = m_written;
        write(QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n");
    }

    void write(const QByteArray &bytes)
    {
        // A short write counts as a failure too, since later offsets would no longer match the
        // file.
        if (m_out.write(bytes) != bytes.size())
            throw ReportError(QStringLiteral("Não foi possível gravar o PDF do relatório: %1")
                                  .arg(m_out.errorString()));
        m_written += bytes.size();
    }

    QIODevice &m_out;
    const ReportPageFormat m_format;
    const FontWidths m_regular;
    const FontWidths m_bold;
    // Indexed by object number; its size is the next free number.
    QList<qint64> m_offsets;
    QList<int> m_pageObjects;
    // Counts from 0 whatever the position of `out`, so the offsets hold when the PDF starts at the
    // beginning of the output.
    qint64 m_written = 0;
};

} // namespace

bool ReportPdfWriter::usesStandardFonts(
    const ReportPageFormat &format, const ReportPageStore &pages)
{
    // The family is tested first because it costs nothing, while the texts may have to be read
    // from the store.
    return !standardFontOf(format.fontFamily, false).isEmpty() && fitsWinAnsi(pages);
}

void ReportPdfWriter::write(const ReportPageFormat &format, const ReportPageStore &pages,
    QIODevice &out, const QString &title, ReportRunControl *control)
{
    if (!usesStandardFonts(format, pages)) {
        QPdfWriter writer(&out);
        writer.setResolution(1200);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("KRD"));
        ReportPainter::paint(format, pages, writer, control);
        return;
    }
    StandardFontPdf pdf(out, format);
    pdf.begin();
    const QString count = QString::number(pages.count());
    for (int i = 0; i < pages.count(); ++i) {
        // An exception from here or from a write leaves `out` without page tree and
        // cross-reference table, so the caller has to discard what was written.
        ReportRunControl::step(control, ReportProgress::Stage::Writing, i, pages.count());
        const ReportPage page = pages.page(i);
        pdf.page(page.hasPageCountMark() ? page.withPageCount(count) : page);
    }
    pdf.finish(title);
}
