/*
 * Checks how report texts with expressions in braces are turned into plain text and which names
 * they refer to. The rows of evaluate_data each give a text and its expected result, and evaluate
 * runs once per row against one fixed set of values with pt-BR number formatting. The last test
 * needs no values, since it just collects names.
 */
#include "platform/reports/ReportExpression.h"

#include <QtTest>

class tst_ReportExpression : public QObject
{
    Q_OBJECT

private slots:
    void evaluate_data();
    void evaluate();
    void namesIncludeThoseOfConditionalTexts();
};

void tst_ReportExpression::evaluate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain text") << "Total geral"
                                << "Total geral";
    // The match in any case comes from the resolver in evaluate(), which upper-cases the name
    // before looking it up.
    QTest::newRow("names in any case") << "Página {page} de {PAGES}"
                                       << "Página 2 de 7";
    QTest::newRow("value under a format") << "{QT:#,##0.00} kg"
                                          << "1.234,50 kg";
    // QT without a format follows the locale, so 1234.5 becomes 1234,5 with no thousands
    // separator.
    QTest::newRow("unknown name stays as written") << "{NADA} e {QT}"
                                                   << "{NADA} e 1234,5";
    QTest::newRow("doubled braces are literal") << "{{PAGE}}"
                                                << "{PAGE}";
    QTest::newRow("unclosed brace is literal") << "a { b"
                                               << "a { b";
    QTest::newRow("query field") << "Ordem {FILTRO.ORDEM}"
                                 << "Ordem por código";
    QTest::newRow("conditional with a value takes its first text, expressions and all")
        << "{QT?tem {QT:#,##0.00} de {PAGES}|nada}"
        << "tem 1.234,50 de 7";
    // BRANCO holds two spaces, so a text of blanks alone counts as having no value.
    QTest::newRow("conditional on a blank text takes the second")
        << "{BRANCO?tem|nada na página {PAGE}}"
        << "nada na página 2";
    QTest::newRow("conditional on null without a second text is empty") << "a{NULO?x}b"
                                                                        << "ab";
    QTest::newRow("conditional on an unknown name stays as written") << "{NADA?x|y}"
                                                                     << "{NADA?x|y}";
    // QT has a value, so its first text "<{BRANCO?a|b}>" is taken, and in it the blank BRANCO
    // gives b. Splitting at the first bar would cut the nested expression in half.
    QTest::newRow("the bar of a nested expression belongs to it") << "{QT?<{BRANCO?a|b}>|c}"
                                                                  << "<b>";
}

void tst_ReportExpression::evaluate()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QHash<QString, QVariant> values { { "PAGE", 2 }, { "PAGES", 7 }, { "QT", 1234.5 },
        { "FILTRO.ORDEM", "por código" }, { "BRANCO", "  " }, { "NULO", QVariant() } };
    // Keeps two cases apart: nullopt means the name is unknown and the expression stays as
    // written, while a null QVariant, as for NULO, is a known name without a value.
    const auto resolve = [&](const QString &name) -> std::optional<QVariant> {
        const auto it = values.constFind(name.toUpper());
        return it == values.constEnd() ? std::nullopt : std::optional<QVariant>(*it);
    };
    // The locale is given explicitly so that the results do not depend on the machine's settings.
    QCOMPARE(
        ReportExpression::evaluate(text, resolve, QLocale(QLocale::Portuguese, QLocale::Brazil)),
        expected);
}

void tst_ReportExpression::namesIncludeThoseOfConditionalTexts()
{
    // Names come in order of appearance: B from the condition, C without its "picture:dish"
    // format, D and E from the two texts. F is missing because doubled braces are literal.
    QCOMPARE(ReportExpression::names(QStringLiteral("{A} {B?{C:picture:dish} {D}|{E}} {{F}}")),
        QStringList({ "A", "B", "C", "D", "E" }));
}

QTEST_GUILESS_MAIN(tst_ReportExpression)
#include "tst_ReportExpression.moc"
