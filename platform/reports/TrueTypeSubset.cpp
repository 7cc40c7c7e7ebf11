#include "platform/reports/TrueTypeSubset.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>
#include <algorithm>

namespace {

quint16 u16(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    return qFromBigEndian<quint16>(data.constData() + at);
}

quint32 u32(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at + 4 > data.size())
        return 0;
    return qFromBigEndian<quint32>(data.constData() + at);
}

void put16(QByteArray &data, qsizetype at, quint16 value)
{
    qToBigEndian<quint16>(value, data.data() + at);
}

void put32(QByteArray &data, qsizetype at, quint32 value)
{
    qToBigEndian<quint32>(value, data.data() + at);
}

void append16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToBigEndian<quint16>(value, bytes);
    out.append(bytes, 2);
}

void append32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian<quint32>(value, bytes);
    out.append(bytes, 4);
}

quint32 checksum(const QByteArray &table)
{
    quint32 sum = 0;
    QByteArray padded = table;
    padded.append(QByteArray((4 - padded.size() % 4) % 4, '\0'));
    for (qsizetype at = 0; at < padded.size(); at += 4)
        sum += u32(padded, at);
    return sum;
}

// Where each glyph's outline lies in the glyph table (numGlyphs + 1 offsets).
QList<quint32> glyphOffsets(const QByteArray &loca, bool longOffsets, int glyphCount)
{
    QList<quint32> offsets;
    offsets.reserve(glyphCount + 1);
    for (int g = 0; g <= glyphCount; ++g)
        offsets.append(longOffsets ? u32(loca, g * 4) : quint32(u16(loca, g * 2)) * 2);
    return offsets;
}

// The glyphs a composite glyph is made of.
QList<quint32> components(const QByteArray &glyph)
{
    enum : quint16 {
        argsAreWords = 0x0001,
        haveScale = 0x0008,
        moreComponents = 0x0020,
        haveXYScale = 0x0040,
        haveTwoByTwo = 0x0080
    };
    QList<quint32> parts;
    if (glyph.size() < 10 || qint16(u16(glyph, 0)) >= 0)
        return parts;
    qsizetype at = 10;
    quint16 flags = moreComponents;
    while ((flags & moreComponents) && at + 4 <= glyph.size()) {
        flags = u16(glyph, at);
        parts.append(u16(glyph, at + 2));
        at += 4 + ((flags & argsAreWords) ? 4 : 2);
        if (flags & haveScale)
            at += 2;
        else if (flags & haveXYScale)
            at += 4;
        else if (flags & haveTwoByTwo)
            at += 8;
    }
    return parts;
}

// A version 3 'post' table: the same metrics without glyph names.
QByteArray withoutGlyphNames(QByteArray post)
{
    if (post.size() < 32)
        return QByteArray();
    post.truncate(32);
    put32(post, 0, 0x00030000);
    return post;
}

QByteArray fontFile(const QMap<QByteArray, QByteArray> &tables)
{
    const quint16 count = quint16(tables.size());
    quint16 power = 1;
    quint16 selector = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++selector;
    }
    QByteArray out;
    append32(out, 0x00010000);
    append16(out, count);
    append16(out, quint16(power * 16));
    append16(out, selector);
    append16(out, quint16(count * 16 - power * 16));
    quint32 offset = 12 + 16 * count;
    QByteArray body;
    qsizetype headAt = -1;
    for (auto it = tables.cbegin(); it != tables.cend(); ++it) {
        out.append(it.key());
        append32(out, checksum(*it));
        append32(out, offset + quint32(body.size()));
        append32(out, quint32(it->size()));
        if (it.key() == "head")
            headAt = offset + body.size();
        body.append(*it);
        body.append(QByteArray((4 - it->size() % 4) % 4, '\0'));
    }
    out.append(body);
    if (headAt >= 0)
        put32(out, headAt + 8, 0xB1B0AFBA - checksum(out));
    return out;
}

} // namespace

QByteArray TrueTypeSubset::make(const QRawFont &font, const QList<quint32> &glyphs)
{
    QByteArray head = font.fontTable("head");
    const QByteArray maxp = font.fontTable("maxp");
    const QByteArray loca = font.fontTable("loca");
    const QByteArray glyf = font.fontTable("glyf");
    if (head.size() < 54 || maxp.size() < 6 || loca.isEmpty() || glyf.isEmpty())
        return QByteArray();
    const int glyphCount = u16(maxp, 4);
    const bool longOffsets = u16(head, 50) == 1;
    const QList<quint32> offsets = glyphOffsets(loca, longOffsets, glyphCount);
    const auto outline = [&](quint32 g) {
        if (g >= quint32(glyphCount) || offsets.at(g + 1) <= offsets.at(g))
            return QByteArray();
        return glyf.mid(offsets.at(g), offsets.at(g + 1) - offsets.at(g));
    };

    QSet<quint32> kept;
    QList<quint32> pending = glyphs;
    pending.append(0);
    while (!pending.isEmpty()) {
        const quint32 g = pending.takeLast();
        if (g >= quint32(glyphCount) || kept.contains(g))
            continue;
        kept.insert(g);
        for (const quint32 part : components(outline(g))) {
            if (!kept.contains(part))
                pending.append(part);
        }
    }

    QByteArray newGlyf;
    QByteArray newLoca;
    for (quint32 g = 0; g < quint32(glyphCount); ++g) {
        append32(newLoca, quint32(newGlyf.size()));
        if (kept.contains(g)) {
            newGlyf.append(outline(g));
            newGlyf.append(QByteArray((4 - newGlyf.size() % 4) % 4, '\0'));
        }
    }
    append32(newLoca, quint32(newGlyf.size()));
    put16(head, 50, 1); // long offsets
    put32(head, 8, 0); // the checksum adjustment, set once the file is whole

    QMap<QByteArray, QByteArray> tables { { "head", head }, { "maxp", maxp }, { "loca", newLoca },
        { "glyf", newGlyf } };
    for (const char *tag : { "cmap", "cvt ", "fpgm", "prep", "hhea", "hmtx", "OS/2" }) {
        const QByteArray table = font.fontTable(tag);
        if (!table.isEmpty())
            tables.insert(tag, table);
    }
    if (const QByteArray post = withoutGlyphNames(font.fontTable("post")); !post.isEmpty())
        tables.insert("post", post);
    return fontFile(tables);
}

QString TrueTypeSubset::postScriptName(const QRawFont &font)
{
    const QByteArray names = font.fontTable("name");
    const int count = u16(names, 2);
    const int strings = u16(names, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + i * 12;
        const quint16 platform = u16(names, record);
        const quint16 nameId = u16(names, record + 6);
        const quint16 length = u16(names, record + 8);
        const qsizetype at = strings + u16(names, record + 10);
        if (nameId != 6 || at + length > names.size())
            continue;
        QString name;
        if (platform == 3 || platform == 0) {
            for (qsizetype c = 0; c + 1 < length; c += 2)
                name += QChar(u16(names, at + c));
        } else if (platform == 1) {
            name = QString::fromLatin1(names.constData() + at, length);
        }
        name.remove(QRegularExpression(QStringLiteral("[^!-~]|[\\[\\]()<>{}/%]")));
        if (!name.isEmpty())
            return name;
    }
    return font.familyName().remove(u' ');
}
