#pragma once

#include "platform/reports/krdreports_export.h"

#include <QLocale>
#include <QString>
#include <QVariant>
#include <optional>

// A quantity exact in decimal with four places, the places of every quantity
// of a plan, held as a whole number of ten-thousandths. Rows are read into
// it (a binary double of the database such as 1.4025, which is a hair under,
// becomes exactly 14025 ten-thousandths) and totals are summed in it, so that
// a total rounds once, half up, as its rows do.
class KRDREPORTS_EXPORT ReportDecimal
{
public:
    static constexpr int places = 4;

    ReportDecimal() = default;
    static ReportDecimal fromUnits(qint64 units);
    // A number, or a text of digits with a point; nullopt for anything else
    // and for a number too large to hold.
    static std::optional<ReportDecimal> fromValue(const QVariant &value);

    qint64 units() const { return m_units; }
    double toDouble() const;
    // Throws ReportError when the sum would not fit.
    ReportDecimal &operator+=(const ReportDecimal &other);

    // Rounded half up (away from zero) to `decimals` places (0 to 4).
    ReportDecimal rounded(int decimals) const;
    // Rounded half up (away from zero) to `decimals` places (0 to 4), with
    // the locale's signs and, when asked, its thousands grouping; never "-0".
    QString toString(int decimals, bool grouped, const QLocale &locale) const;

private:
    qint64 m_units = 0;
};
