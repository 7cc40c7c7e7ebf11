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

// Calls `found(start, end)` for each placeholder, from its colon to just
// past its name.
template <typename Found> void forEachPlaceholder(const QString &sql, Found found)
{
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
            found(i, end);
        }
        i = end;
    }
}

} // namespace

QStringList scanSqlPlaceholders(const QString &sql)
{
    QStringList names;
    forEachPlaceholder(sql,
        [&](qsizetype start, qsizetype end) { names.append(sql.mid(start + 1, end - start - 1)); });
    return names;
}

QString numberSqlPlaceholders(const QString &sql, QStringList *names)
{
    QString numbered;
    qsizetype copied = 0;
    forEachPlaceholder(sql, [&](qsizetype start, qsizetype end) {
        names->append(sql.mid(start + 1, end - start - 1));
        numbered += QStringView(sql).mid(copied, start - copied);
        numbered += QLatin1Char('$') + QString::number(names->size());
        copied = end;
    });
    numbered += QStringView(sql).mid(copied);
    return numbered;
}
