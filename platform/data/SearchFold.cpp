#include "platform/data/SearchFold.h"

namespace {

QChar foldedChar(QChar c)
{
    if (c.unicode() < 128)
        return c.unicode() >= 'A' && c.unicode() <= 'Z' ? QChar(c.unicode() + 32) : c;
    if (c.decompositionTag() == QChar::Canonical)
        c = c.decomposition().front();
    return c.toLower();
}

} // namespace

QString foldedForSearch(QStringView text)
{
    QString result(text.size(), Qt::Uninitialized);
    QChar *out = result.data();
    for (const QChar c : text)
        *out++ = foldedChar(c);
    return result;
}
