#pragma once

#include <QtGlobal>
#include <optional>
#include <string>
#include <string_view>

// Plan quantities as exact decimals: whole numbers of ten-thousandths of the
// product's unit (the scale of QTPORCAO, QTPERCAPITA, QTDIARIA and QTCONSUMO,
// NUMERIC(15, 4)). Sums and products stay exact, so a plan's quantity does
// not depend on the engine or on the order in which rows were added.
namespace PlanQuantity {

inline constexpr qint64 unit = 10000; // one whole unit of the product
// The largest magnitude a NUMERIC(15, 4) column holds, plus one.
inline constexpr qint64 columnLimit = 1000000000000000; // 10^15 ten-thousandths

// a + b and a * b; nothing when the result leaves the 64-bit range.
std::optional<qint64> added(qint64 a, qint64 b);
std::optional<qint64> multiplied(qint64 a, qint64 b);

// The quantity of a plan row: `sum` (summed over days and services) times
// `factor` (the days of the period for a daily quantity, else 1), increased
// by `percentage` per cent and rounded half away from zero to ten-thousandths;
// with `roundUp`, then raised to the next whole unit unless already whole.
// Nothing when the result does not fit NUMERIC(15, 4).
std::optional<qint64> planned(qint64 sum, qint64 factor, int percentage, bool roundUp);

// A decimal text such as "0.0700", "-3" or "12.5" in ten-thousandths (digits
// beyond the fourth decimal are rounded half away from zero); nothing when the
// text is not a plain decimal number or is out of range.
std::optional<qint64> fromText(std::string_view text);
// A value of the engine's floating-point type in ten-thousandths, rounded to
// the nearest; nothing when out of range.
std::optional<qint64> fromDouble(double value);

// "-12.3400": the quantity as a decimal text with four decimals.
void appendText(std::string &out, qint64 quantity);
// The quantity as the engine's floating-point value nearest to it.
inline double toDouble(qint64 quantity)
{
    return double(quantity) / double(unit);
}

} // namespace PlanQuantity
