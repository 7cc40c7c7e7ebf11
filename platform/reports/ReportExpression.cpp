#include "platform/reports/ReportExpression.h"

#include "platform/reports/ReportValueFormat.h"

namespace {

struct Token
{
    qsizetype start;
    qsizetype end; // one past the closing brace
    QString name;
    QString format;
};

// Visits every literal piece and every {NAME[:FORMAT]} of a text in order.
template <typename OnLiteral, typename OnToken>
void scan(const QString &text, OnLiteral onLiteral, OnToken onToken)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if ((c == u'{' || c == u'}') && i + 1 < text.size() && text.at(i + 1) == c) {
            onLiteral(QString(c));
            i += 2;
            continue;
        }
        if (c == u'{') {
            const qsizetype close = text.indexOf(u'}', i + 1);
            if (close > i) {
                const QString inner = text.mid(i + 1, close - i - 1);
                const qsizetype colon = inner.indexOf(u':');
                Token token { i, close + 1, (colon < 0 ? inner : inner.left(colon)).trimmed(),
                    colon < 0 ? QString() : inner.mid(colon + 1) };
                onToken(token, text.mid(i, close + 1 - i));
                i = close + 1;
                continue;
            }
        }
        onLiteral(QString(c));
        ++i;
    }
}

} // namespace

QString ReportExpression::evaluate(
    const QString &text, const Resolver &resolve, const QLocale &locale)
{
    if (!text.contains(u'{') && !text.contains(u'}'))
        return text;
    QString out;
    out.reserve(text.size());
    scan(
        text, [&](const QString &literal) { out += literal; },
        [&](const Token &token, const QString &written) {
            const std::optional<QVariant> value = resolve(token.name);
            out += value ? ReportValueFormat::format(*value, token.format, locale) : written;
        });
    return out;
}

QStringList ReportExpression::names(const QString &text)
{
    QStringList found;
    scan(
        text, [](const QString &) {},
        [&](const Token &token, const QString &) { found.append(token.name); });
    return found;
}
