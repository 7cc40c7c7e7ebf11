/*
 * Keeps laid-out report pages in a temporary file instead of in memory, so that only their places
 * and one decoded page stay in RAM. Appending turns a page into a compact byte record, writes it
 * at the end of the file and notes its offset and size; reading a page seeks to that place,
 * decodes the record and caches the result. Encoder and decoder must handle the same fields in the
 * same order and widths, because the records carry no field tags. Two process-wide counters track
 * stored and cached pages across all stores.
 */
#include "platform/reports/ReportPageStore.h"

#include "platform/reports/ReportError.h"
#include "platform/reports/ReportLayout.h"

#include <QDir>
#include <atomic>
#include <cstring>

namespace {

std::atomic<qint64> storedPages { 0 };
std::atomic<qint64> decodedPages { 0 };

// Copies the value's raw bytes in native byte order, so T must be trivially copyable and records
// suit only the machine that wrote them.
template <typename T> void put(QByteArray &out, T value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

template <typename T> T take(const char *&in, const char *end)
{
    T value {};
    if (in + sizeof value > end)
        throw ReportError(QStringLiteral("As páginas guardadas do relatório estão danificadas."));
    // Fields follow each other without padding (the double flowEnd starts at offset 4), so memcpy
    // is used instead of a possibly misaligned pointer read.
    std::memcpy(&value, in, sizeof value);
    in += sizeof value;
    return value;
}

// Accepts "ç" (U+00E7) but refuses "€" (U+20AC) and the control range U+0080 to U+009F. The page
// count mark passes because it is only a placeholder for the number.
bool printableLatin1(const QString &text)
{
    const QChar mark = ReportPage::pageCountMark().at(0);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x80 && u < 0xA0) || (u >= 0x100 && c != mark))
            return false;
    }
    return true;
}

QByteArray encoded(const ReportPage &page)
{
    QByteArray out;
    out.reserve(64 + page.ops.size() * 40);
    put<qint32>(out, page.number);
    put<double>(out, page.flowEnd);
    put<qint32>(out, qint32(page.ops.size()));
    for (const ReportOp &op : page.ops) {
        // Bit 0 is the kind, bit 1 bold, and the alignment starts at bit 2: a bold line with
        // alignment 2 gives 1 | 2 | 8 = 11.
        const quint8 flags = quint8((op.kind == ReportOp::Kind::Line ? 1 : 0) | (op.bold ? 2 : 0)
            | (quint8(op.align) << 2));
        put<quint8>(out, flags);
        put<float>(out, float(op.rect.x()));
        put<float>(out, float(op.rect.y()));
        put<float>(out, float(op.rect.width()));
        put<float>(out, float(op.rect.height()));
        put<float>(out, float(op.fontSize));
        const QByteArray text = op.text.toUtf8();
        // The length counts UTF-8 bytes, not characters: "ção" is stored as 5.
        put<qint32>(out, qint32(text.size()));
        out.append(text);
    }
    return out;
}

ReportPage decoded(const QByteArray &bytes)
{
    const char *in = bytes.constData();
    const char *end = in + bytes.size();
    ReportPage page;
    page.number = take<qint32>(in, end);
    page.flowEnd = take<double>(in, end);
    const qint32 count = take<qint32>(in, end);
    page.ops.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        ReportOp op;
        const quint8 flags = take<quint8>(in, end);
        op.kind = (flags & 1) ? ReportOp::Kind::Line : ReportOp::Kind::Text;
        op.bold = flags & 2;
        op.align = ReportAlign((flags >> 2) & 3);
        const double x = take<float>(in, end);
        const double y = take<float>(in, end);
        const double w = take<float>(in, end);
        const double h = take<float>(in, end);
        op.rect = QRectF(x, y, w, h);
        op.fontSize = take<float>(in, end);
        const qint32 length = take<qint32>(in, end);
        if (length < 0 || in + length > end)
            throw ReportError(
                QStringLiteral("As páginas guardadas do relatório estão danificadas."));
        op.text = QString::fromUtf8(in, length);
        in += length;
        page.ops.append(std::move(op));
    }
    return page;
}

} // namespace

ReportPageStore::ReportPageStore() = default;

ReportPageStore::~ReportPageStore()
{
    // Takes back this store's share of both counters; the cache counts as one page at most.
    storedPages -= m_places.size();
    if (m_cachedIndex >= 0)
        --decodedPages;
}

void ReportPageStore::openFile()
{
    m_file = std::make_unique<QTemporaryFile>(
        QDir(QDir::tempPath()).filePath(QStringLiteral("krd-paginas-XXXXXX")));
    if (!m_file->open())
        throw ReportError(
            QStringLiteral("Não foi possível criar o arquivo temporário das páginas do "
                           "relatório em \"%1\": %2")
                .arg(QDir::tempPath(), m_file->errorString()));
}

void ReportPageStore::append(const ReportPage &page)
{
    // The file is created on the first append, so a store that gets no pages never touches the
    // disk.
    if (!m_file)
        openFile();
    const QByteArray bytes = encoded(page);
    // Once one text fails the test the flag stays false, and later pages are no longer scanned.
    for (qsizetype i = 0; m_latin1Only && i < page.ops.size(); ++i)
        m_latin1Only = printableLatin1(page.ops.at(i).text);
    // page() moves the shared file position, so writing must return to the end or it would
    // overwrite an earlier record.
    if (m_file->pos() != m_end)
        m_file->seek(m_end);
    if (m_file->write(bytes) != bytes.size())
        throw ReportError(
            QStringLiteral("Não foi possível gravar as páginas do relatório no arquivo "
                           "temporário: %1")
                .arg(m_file->errorString()));
    // The place is recorded only after a full write; after a failed one m_end is unchanged and the
    // next append starts there again.
    m_places.append({ m_end, bytes.size() });
    m_end += bytes.size();
    ++storedPages;
}

void ReportPageStore::appendAll(ReportLayout &layout)
{
    ReportPage page;
    // Runs the layout to its end; if nextPage() throws, the pages already appended remain stored.
    while (layout.nextPage(page))
        append(page);
}

ReportPage ReportPageStore::page(int index) const
{
    if (index == m_cachedIndex)
        return m_cached;
    const Place place = m_places.at(index);
    m_file->seek(place.offset);
    const QByteArray bytes = m_file->read(place.size);
    if (bytes.size() != place.size)
        throw ReportError(QStringLiteral("Não foi possível ler as páginas do relatório do arquivo "
                                         "temporário: %1")
                              .arg(m_file->errorString()));
    // The cache changes only after a successful read and decode, so an exception leaves the
    // previous page and its index matched.
    m_cached = decoded(bytes);
    // Counts only the first fill, since later pages replace the cached one.
    if (m_cachedIndex < 0)
        ++decodedPages;
    m_cachedIndex = index;
    return m_cached;
}

qint64 ReportPageStore::pagesHeld()
{
    return storedPages.load();
}

qint64 ReportPageStore::pagesInMemory()
{
    return decodedPages.load();
}
