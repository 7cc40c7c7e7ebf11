#include "platform/reports/ReportDecimal.h"

#include "platform/reports/ReportError.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 scale = 10000;

std::optional<qint64> unitsOfText(QString text)
{
    text = text.trimmed();
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+'))
        text.remove(0, 1);
    const qsizetype point = text.indexOf(u'.');
    const QString whole = point < 0 ? text : text.left(point);
    QString fraction = point < 0 ? QString() : text.mid(point + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    for (const QString &digits : { whole, fraction }) {
        for (const QChar c : digits) {
            if (!c.isDigit() || c.unicode() > u'9')
                return std::nullopt;
        }
    }
    // Digits past the fourth place round half up, as a number would.
    const bool roundUp
        = fraction.size() > ReportDecimal::places && fraction.at(ReportDecimal::places) >= u'5';
    fraction = fraction.left(ReportDecimal::places).leftJustified(ReportDecimal::places, u'0');
    bool ok = false;
    const qint64 units = (whole + fraction).toLongLong(&ok) + (roundUp ? 1 : 0);
    if (!ok)
        return std::nullopt;
    return negative ? -units : units;
}

} // namespace

ReportDecimal ReportDecimal::fromUnits(qint64 units)
{
    ReportDecimal decimal;
    decimal.m_units = units;
    return decimal;
}

std::optional<ReportDecimal> ReportDecimal::fromValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt: {
        const qint64 whole = value.toLongLong();
        if (std::abs(whole) > std::numeric_limits<qint64>::max() / scale)
            return std::nullopt;
        return fromUnits(whole * scale);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double scaled = value.toDouble() * double(scale);
        if (!std::isfinite(scaled) || std::abs(scaled) >= 9.0e18)
            return std::nullopt;
        return fromUnits(std::llround(scaled));
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const std::optional<qint64> units = unitsOfText(value.toString());
        return units ? std::optional(fromUnits(*units)) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

double ReportDecimal::toDouble() const
{
    return double(m_units) / double(scale);
}

ReportDecimal &ReportDecimal::operator+=(const ReportDecimal &other)
{
    if (__builtin_add_overflow(m_units, other.m_units, &m_units))
        throw ReportError(QStringLiteral("Um total do relatório passa do maior valor que se pode "
                                         "somar com quatro casas decimais."));
    return *this;
}

ReportDecimal ReportDecimal::rounded(int decimals) const
{
    qint64 step = 1;
    for (int i = std::clamp(decimals, 0, places); i < places; ++i)
        step *= 10;
    const qint64 half = step / 2;
    const qint64 whole = m_units >= 0 ? (m_units + half) / step : -((-m_units + half) / step);
    return fromUnits(whole * step);
}

QString ReportDecimal::toString(int decimals, bool grouped, const QLocale &locale) const
{
    decimals = std::clamp(decimals, 0, places);
    qint64 step = 1;
    for (int i = decimals; i < places; ++i)
        step *= 10;
    const bool negative = m_units < 0;
    // Half up, away from zero, on the magnitude (which never overflows: the
    // magnitude of the smallest qint64 is not reached by a sum).
    const quint64 magnitude = negative ? quint64(-(m_units + 1)) + 1 : quint64(m_units);
    const quint64 rounded = (magnitude + quint64(step / 2)) / quint64(step);
    qint64 decimalsScale = 1;
    for (int i = 0; i < decimals; ++i)
        decimalsScale *= 10;
    const quint64 whole = rounded / quint64(decimalsScale);
    const quint64 fraction = rounded % quint64(decimalsScale);
    QLocale shown = locale;
    shown.setNumberOptions(grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    QString text = shown.toString(qulonglong(whole));
    if (decimals > 0)
        text += shown.decimalPoint() + QString::number(fraction).rightJustified(decimals, u'0');
    if (negative && rounded != 0)
        text.prepend(shown.negativeSign());
    return text;
}
