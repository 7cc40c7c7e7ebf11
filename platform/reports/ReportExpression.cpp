/*
 * Expands the braces in a report's texts. scan() cuts a text into literal pieces and expressions,
 * tokenOf() parses each expression, and the two public functions differ only in what they do with
 * the pieces: evaluate() writes values, names() collects names. Both call themselves on the
 * branches of a conditional, so nesting needs no separate parser.
 */
#include "platform/reports/ReportExpression.h"

#include "platform/reports/ReportValueFormat.h"

#include <QRegularExpression>

namespace {

// For a conditional, only the branches are filled and `format` stays empty; otherwise the reverse
// holds.
struct Token
{
    QString name;
    QString format;
    bool conditional = false;
    QString whenSet; // conditional: the text when the value is not blank
    QString whenBlank;
};

// The position of the brace that closes the one at `open`, counting the
// braces of nested expressions (inside an expression a brace is never a
// literal); -1 when it is never closed.
qsizetype closingBrace(const QString &text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'{')
            ++depth;
        else if (c == u'}' && --depth == 0)
            return i;
    }
    return -1;
}

// Splits "THEN|ELSE" at its first bar outside nested braces.
std::pair<QString, QString> branches(const QString &text)
{
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'{')
            ++depth;
        else if (c == u'}')
            --depth;
        else if (c == u'|' && depth == 0)
            return { text.left(i), text.mid(i + 1) };
    }
    return { text, QString() };
}

// The conditional form is tried first, but only a name may stand before its "?", so "A:b?c" is
// name A with format "b?c". The format starts after the first colon and may hold others, as in
// "A:HH:mm".
Token tokenOf(const QString &inner)
{
    static const QRegularExpression conditional(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_.]*)\\s*\\?"));
    Token token;
    const QRegularExpressionMatch match = conditional.match(inner);
    if (match.hasMatch()) {
        token.name = match.captured(1);
        token.conditional = true;
        std::tie(token.whenSet, token.whenBlank) = branches(inner.mid(match.capturedEnd()));
        return token;
    }
    const qsizetype colon = inner.indexOf(u':');
    token.name = (colon < 0 ? inner : inner.left(colon)).trimmed();
    token.format = colon < 0 ? QString() : inner.mid(colon + 1);
    return token;
}

// Visits every literal piece and every expression in braces of a text in order.
template <typename OnLiteral, typename OnToken>
void scan(const QString &text, OnLiteral onLiteral, OnToken onToken)
{
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        // Doubled braces are tested before expressions, or "{{" would be taken for an opening one.
        if ((c == u'{' || c == u'}') && i + 1 < text.size() && text.at(i + 1) == c) {
            onLiteral(QString(c));
            i += 2;
            continue;
        }
        if (c == u'{') {
            const qsizetype close = closingBrace(text, i);
            if (close > i) {
                onToken(tokenOf(text.mid(i + 1, close - i - 1)), text.mid(i, close + 1 - i));
                i = close + 1;
                continue;
            }
        }
        // An unclosed brace comes out as itself and the scan goes on behind it: in "{A {B}" the
        // first brace is literal and {B} is still an expression.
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
            if (!value) {
                // The branches of an unknown conditional are left unevaluated too.
                out += written;
            } else if (token.conditional) {
                // A zero is not blank: its text is "0", so the THEN branch is used.
                const bool blank = value->isNull() || value->toString().trimmed().isEmpty();
                out += evaluate(blank ? token.whenBlank : token.whenSet, resolve, locale);
            } else {
                // The value is not scanned again, so braces in the data come out unchanged.
                out += ReportValueFormat::format(*value, token.format, locale);
            }
        });
    return out;
}

QStringList ReportExpression::names(const QString &text)
{
    QStringList found;
    scan(
        text, [](const QString &) {},
        [&](const Token &token, const QString &) {
            // Names of both branches are listed, whichever one a value would select.
            found.append(token.name);
            if (token.conditional)
                found += names(token.whenSet) + names(token.whenBlank);
        });
    return found;
}
