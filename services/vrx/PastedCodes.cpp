#include "services/vrx/MensErro.h"
#include "services/vrx/PastedCodes_p.h"

#include <QRegularExpression>
#include <QSet>

namespace {

constexpr int codesNamed = 20; // the rest of a long list is counted

} // namespace

QStringList PastedCodes::of(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    QStringList codes;
    QSet<QString> seen;
    for (const QString &code : text.split(separators, Qt::SkipEmptyParts)) {
        if (!seen.contains(code.toUpper())) {
            seen.insert(code.toUpper());
            codes.append(code);
        }
    }
    return codes;
}

void PastedCodes::add(const QString &text, int row)
{
    const QString key = text.trimmed().toUpper();
    if (key.isEmpty())
        return;
    QList<int> &rows = m_rows[key];
    if (rows.isEmpty() || rows.constLast() != row)
        rows.append(row);
}

QList<int> PastedCodes::rowsOf(const QString &code) const
{
    return m_rows.value(code.trimmed().toUpper());
}

// "Código não encontrado: 9999." or "Códigos não encontrados (25): 1, 2, ... e mais 5."
void PastedCodes::reportUnknown(const QStringList &unknown)
{
    if (unknown.isEmpty())
        return;
    if (unknown.size() == 1) {
        MensErro(QStringLiteral("Código não encontrado: %1.").arg(unknown.constFirst()), false);
        return;
    }
    QString list = unknown.mid(0, codesNamed).join(QStringLiteral(", "));
    if (unknown.size() > codesNamed)
        list += QStringLiteral(" e mais %1").arg(unknown.size() - codesNamed);
    MensErro(
        QStringLiteral("Códigos não encontrados (%1): %2.").arg(unknown.size()).arg(list), false);
}
