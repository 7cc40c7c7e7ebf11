#include "platform/reports/ReportPdfWriter.h"

#include "platform/reports/ReportError.h"
#include "platform/reports/ReportPageStore.h"
#include "platform/reports/ReportPainter.h"
#include "platform/reports/ReportRunControl.h"
#include "platform/reports/TrueTypeSubset.h"

#include <QColorSpace>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QIODevice>
#include <QPdfWriter>
#include <QRawFont>
#include <QtEndian>
#include <algorithm>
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

// One font of the report as the PDF embeds it: its glyph and width for each
// WinAnsi code (widths in thousandths of the font size, without hinting),
// and the codes the pages have used, whose glyphs the embedded subset keeps.
struct EmbeddedFont
{
    QRawFont raw;
    std::array<quint32, 256> glyphs {};
    std::array<double, 256> widths {};
    std::array<bool, 256> used {};
    double ascent = 0; // thousandths
    double descent = 0;

    EmbeddedFont(const QString &family, bool bold)
    {
        QFont font(family);
        font.setBold(bold);
        raw = QRawFont::fromFont(font);
        raw.setPixelSize(1000);
        ascent = raw.ascent();
        descent = raw.descent();
        for (int code = 0x20; code < 0x100; ++code) {
            const QChar c = code >= 0x80 && code < 0xA0 ? QChar(winAnsiHigh[code - 0x80])
                                                        : QChar(char16_t(code));
            if (c.unicode() == 0)
                continue;
            const QList<quint32> found = raw.glyphIndexesForString(QString(c));
            if (found.isEmpty())
                continue;
            glyphs[code] = found.first();
            const QList<QPointF> advances
                = raw.advancesForGlyphIndexes(found, QRawFont::UseDesignMetrics);
            widths[code] = advances.isEmpty() ? 0 : advances.first().x();
        }
    }

    // Whether the font has TrueType outlines, which the PDF embeds.
    bool embeddable() const { return raw.isValid() && !raw.fontTable("glyf").isEmpty(); }

    double width(const QByteArray &codes, double size) const
    {
        double sum = 0;
        // The cast matters where char is signed: code 0xE9 would otherwise be a negative index.
        for (const char c : codes)
            sum += widths[uchar(c)];
        return sum * size / 1000.0;
    }

    void markUsed(const QByteArray &codes)
    {
        for (const char c : codes)
            used[uchar(c)] = true;
    }

    QList<quint32> usedGlyphs() const
    {
        QList<quint32> list;
        for (int code = 0; code < 256; ++code) {
            if (used[code] && glyphs[code] != 0)
                list.append(glyphs[code]);
        }
        return list;
    }

    // The subset's name: six capitals from the glyphs it holds, "+", the
    // font's PostScript name.
    QByteArray subsetName() const
    {
        const QByteArray digest
            = QCryptographicHash::hash(QByteArray::number(qHashRange(glyphs.begin(), glyphs.end()))
                    + QByteArray(reinterpret_cast<const char *>(used.data()), int(used.size())),
                QCryptographicHash::Sha1);
        QByteArray tag;
        for (int i = 0; i < 6; ++i)
            tag += char('A' + uchar(digest.at(i)) % 26);
        return tag + '+' + TrueTypeSubset::postScriptName(raw).toLatin1();
    }
};

// A PDF written object by object as the pages come: text in the report's
// font (one text operator per text, so text stays text), lines as paths,
// each page's content compressed. The fonts are embedded at the end, cut
// down to the characters the pages used.
class DirectPdf
{
public:
    DirectPdf(QIODevice &out, const ReportPageFormat &format)
        : m_out(out)
        , m_format(format)
        , m_regular(format.fontFamily, false)
        , m_bold(format.fontFamily, true)
    { }

    void begin()
    {
        write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
        m_offsets.resize(firstPageObject, 0);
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
        embed(regularObject, m_regular);
        embed(boldObject, m_bold);
        QByteArray kids;
        for (int page : std::as_const(m_pageObjects))
            kids += QByteArray::number(page) + " 0 R ";
        object(pagesObject,
            "<< /Type /Pages /Kids [" + kids + "] /Count "
                + QByteArray::number(m_pageObjects.size()) + " >>");
        const int metadata = newObject();
        const QByteArray xmp = xmpOf(title);
        object(metadata,
            "<< /Type /Metadata /Subtype /XML /Length " + QByteArray::number(xmp.size())
                + " >>\nstream\n" + xmp + "\nendstream");
        const int profile = newObject();
        const QByteArray icc = QColorSpace(QColorSpace::SRgb).iccProfile();
        object(profile,
            "<< /N 3 /Length " + QByteArray::number(icc.size()) + " >>\nstream\n" + icc
                + "\nendstream");
        object(catalogObject,
            "<< /Type /Catalog /Pages 2 0 R /Metadata " + QByteArray::number(metadata)
                + " 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1"
                  " /OutputConditionIdentifier (sRGB IEC61966-2.1) /DestOutputProfile "
                + QByteArray::number(profile) + " 0 R >>] >>");
        const int info = newObject();
        object(info, "<< /Title " + textString(title) + " /Creator (KRD) >>");
        const QByteArray id = '<'
            + QCryptographicHash::hash(title.toUtf8() + QByteArray::number(m_written)
                    + QByteArray::number(QDateTime::currentMSecsSinceEpoch()),
                QCryptographicHash::Md5)
                  .toHex()
            + '>';
        const qint64 xref = m_written;
        QByteArray table = "xref\n0 " + QByteArray::number(m_offsets.size()) + "\n";
        table += "0000000000 65535 f \n";
        for (qsizetype i = 1; i < m_offsets.size(); ++i)
            table += QByteArray::number(m_offsets.at(i)).rightJustified(10, '0') + " 00000 n \n";
        table += "trailer\n<< /Size " + QByteArray::number(m_offsets.size()) + " /Root 1 0 R /Info "
            + QByteArray::number(info) + " 0 R /ID [" + id + ' ' + id + "] >>\nstartxref\n"
            + QByteArray::number(xref) + "\n%%EOF\n";
        write(table);
    }

private:
    enum { catalogObject = 1, pagesObject = 2, regularObject = 3, boldObject = 4 };

    int newObject()
    {
        m_offsets.append(0);
        return int(m_offsets.size() - 1);
    }

    // In thousandths of the font size, from the font's design units.
    static QByteArray scaled(double units, double unitsPerEm)
    {
        return QByteArray::number(std::lround(units * 1000.0 / unitsPerEm));
    }

    // The font as a TrueType font with WinAnsi codes, its subset embedded.
    void embed(int fontObject, const EmbeddedFont &font)
    {
        const QByteArray name = font.subsetName();
        const QByteArray file = TrueTypeSubset::make(font.raw, font.usedGlyphs());
        const QByteArray packed = qCompress(file, 6).mid(4);
        const int fileObject = newObject();
        object(fileObject,
            "<< /Length " + QByteArray::number(packed.size()) + " /Length1 "
                + QByteArray::number(file.size()) + " /Filter /FlateDecode >>\nstream\n" + packed
                + "\nendstream");
        const QByteArray head = font.raw.fontTable("head");
        const QByteArray os2 = font.raw.fontTable("OS/2");
        const auto s16 = [](const QByteArray &table, int at) {
            return at + 2 <= table.size() ? double(qFromBigEndian<qint16>(table.constData() + at))
                                          : 0.0;
        };
        const double unitsPerEm = head.size() >= 20
            ? std::max(16, int(qFromBigEndian<quint16>(head.constData() + 18)))
            : 1000;
        const double capHeight
            = os2.size() >= 90 && s16(os2, 0) >= 2 ? s16(os2, 88) : font.ascent * unitsPerEm / 1000;
        const bool bold = font.raw.weight() >= QFont::DemiBold;
        const int descriptorObject = newObject();
        object(descriptorObject,
            "<< /Type /FontDescriptor /FontName /" + name + " /Flags 32 /FontBBox ["
                + scaled(s16(head, 36), unitsPerEm) + ' ' + scaled(s16(head, 38), unitsPerEm) + ' '
                + scaled(s16(head, 40), unitsPerEm) + ' ' + scaled(s16(head, 42), unitsPerEm)
                + "] /ItalicAngle 0 /Ascent " + QByteArray::number(std::lround(font.ascent))
                + " /Descent " + QByteArray::number(-std::lround(font.descent)) + " /CapHeight "
                + scaled(capHeight, unitsPerEm) + " /StemV " + (bold ? "140" : "80")
                + " /FontFile2 " + QByteArray::number(fileObject) + " 0 R >>");
        QByteArray widths;
        for (int code = 0x20; code < 0x100; ++code)
            widths += QByteArray::number(std::lround(font.widths[code])) + ' ';
        object(fontObject,
            "<< /Type /Font /Subtype /TrueType /BaseFont /" + name
                + " /FirstChar 32 /LastChar 255 /Widths [" + widths.trimmed() + "] /FontDescriptor "
                + QByteArray::number(descriptorObject) + " 0 R /Encoding /WinAnsiEncoding >>");
    }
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

    QByteArray contentOf(const ReportPage &page)
    {
        QByteArray out;
        out.reserve(page.ops.size() * 48);
        out += number(0.25 * pointsPerMm) + " w 0 G 0 g\n";
        for (const ReportOp &op : page.ops) {
            const double left = op.rect.left() * pointsPerMm;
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
    void text(QByteArray &out, const ReportOp &op)
    {
        EmbeddedFont &font = op.bold ? m_bold : m_regular;
        const double size = op.fontSize;
        const double room = op.rect.width() * pointsPerMm;
        QByteArray codes = encoded(op.text);
        double width = font.width(codes, size);
        if (width > room) {
            const char ellipsis = char(0x85);
            while (!codes.isEmpty() && font.width(codes + ellipsis, size) > room)
                codes.chop(1);
            codes += ellipsis;
            width = font.width(codes, size);
        }
        font.markUsed(codes);
        double x = op.rect.left() * pointsPerMm;
        if (op.align == ReportAlign::Right)
            x += room - width;
        else if (op.align == ReportAlign::Center)
            x += (room - width) / 2;
        const double ascent = font.ascent * size / 1000;
        const double height = (font.ascent + font.descent) * size / 1000;
        const double baseline
            = op.rect.top() * pointsPerMm + (op.rect.height() * pointsPerMm - height) / 2 + ascent;
        out += "BT /";
        out += op.bold ? "F2 " : "F1 ";
        out += number(size) + " Tf " + number(x) + ' ' + number(paperHeight() - baseline) + " Td (";
        for (const char c : codes) {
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

    // The document's XMP metadata: its title and maker as in the document
    // information, and the PDF/A-2b conformance the file is written for.
    static QByteArray xmpOf(const QString &title)
    {
        return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
               "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
               "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">"
            + title.toHtmlEscaped().toUtf8()
            + "</rdf:li></rdf:Alt></dc:title></rdf:Description>\n"
              "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">"
              "<xmp:CreatorTool>KRD</xmp:CreatorTool></rdf:Description>\n"
              "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">"
              "<pdfaid:part>2</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>"
              "</rdf:Description>\n</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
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
    EmbeddedFont m_regular;
    EmbeddedFont m_bold;
    // Indexed by object number; its size is the next free number.
    QList<qint64> m_offsets;
    QList<int> m_pageObjects;
    // Counts from 0 whatever the position of `out`, so the offsets hold when the PDF starts at the
    // beginning of the output.
    qint64 m_written = 0;
};

} // namespace

bool ReportPdfWriter::writesDirectly(const ReportPageFormat &format, const ReportPageStore &pages)
{
    return EmbeddedFont(format.fontFamily, false).embeddable()
        && EmbeddedFont(format.fontFamily, true).embeddable() && fitsWinAnsi(pages);
}

void ReportPdfWriter::write(const ReportPageFormat &format, const ReportPageStore &pages,
    QIODevice &out, const QString &title, ReportRunControl *control)
{
    if (!writesDirectly(format, pages)) {
        QPdfWriter writer(&out);
        writer.setResolution(1200);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("KRD"));
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        ReportPainter::paint(format, pages, writer, control);
        return;
    }
    DirectPdf pdf(out, format);
    pdf.begin();
    const QString count = QString::number(pages.count());
    for (int i = 0; i < pages.count(); ++i) {
        ReportRunControl::step(control, ReportProgress::Stage::Writing, i, pages.count());
        const ReportPage page = pages.page(i);
        pdf.page(page.hasPageCountMark() ? page.withPageCount(count) : page);
    }
    pdf.finish(title);
}
