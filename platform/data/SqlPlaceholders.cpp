#include "platform/data/SqlPlaceholders_p.h"

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Index just past the quoted text that starts at `open` (a doubled quote
// character stands for itself inside the text).
qsizetype skipQuoted(const QString &sql, qsizetype open)
{
    const QChar quote = sql.at(open);
    qsizetype i = open + 1;
    while (i < sql.size()) {
        if (sql.at(i) == quote) {
            if (i + 1 < sql.size() && sql.at(i + 1) == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

} // namespace

QStringList scanSqlPlaceholders(const QString &sql)
{
    QStringList names;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            i = skipQuoted(sql, i);
            continue;
        }
        if (c != QLatin1Char(':')) {
            ++i;
            continue;
        }
        if (i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char(':')) {
            i += 2; // a cast: the type name that follows is no placeholder
            continue;
        }
        qsizetype end = i + 1;
        if (end < sql.size() && isNameStart(sql.at(end))) {
            while (end < sql.size() && isNameChar(sql.at(end)))
                ++end;
            names.append(sql.mid(i + 1, end - i - 1));
        }
        i = end;
    }
    return names;
}
