/*
 * Calculates, parses and prints plan quantities as 64-bit counts of ten-thousandths. A result that
 * overflows or does not fit the column comes back as nothing, which callers must test before use.
 * A planned quantity is multiplied out in full, rounded once, raised if asked and only then held
 * against the column limit. Text is read digit by digit, without passing through floating point.
 */
#include "server/rdmPesqConsProd/PlanQuantity.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace PlanQuantity {

std::optional<qint64> added(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return std::nullopt;
    return sum;
}

std::optional<qint64> multiplied(qint64 a, qint64 b)
{
    qint64 product = 0;
    if (__builtin_mul_overflow(a, b, &product))
        return std::nullopt;
    return product;
}

namespace {

// n / d rounded half away from zero, for d > 0.
qint64 dividedRounded(qint64 n, qint64 d)
{
    // Integer division cuts toward zero, so negatives are mirrored: with d = 100, 249 gives 2, 250
    // gives 3 and -250 gives -3.
    const qint64 half = d / 2;
    return n >= 0 ? (n + half) / d : -((-n + half) / d);
}

qint64 raisedToWhole(qint64 quantity)
{
    // 12300 is cut to 10000 and raised to 20000; -12300 is cut to -10000, which is already the
    // next whole unit upward.
    const qint64 whole = quantity / unit * unit; // toward zero
    return whole == quantity || quantity < 0 ? whole : whole + unit;
}

} // namespace

std::optional<qint64> planned(qint64 sum, qint64 factor, int percentage, bool roundUp)
{
    // sum * factor * (100 + percentage) is in millionths of a unit.
    const std::optional<qint64> scaled = multiplied(sum, factor);
    // A sum of 15000 (1.5) over 3 days plus 10 per cent: 45000 * 110 = 4950000, divided by 100
    // gives 49500 (4.95), or 50000 with roundUp.
    const std::optional<qint64> increased
        = scaled ? multiplied(*scaled, 100 + qint64(percentage)) : std::nullopt;
    // The lowest 64-bit value has no positive counterpart, and dividedRounded negates negative
    // input.
    if (!increased || *increased == std::numeric_limits<qint64>::min())
        return std::nullopt;
    qint64 quantity = dividedRounded(*increased, 100);
    if (roundUp)
        quantity = raisedToWhole(quantity);
    // Tested after the raise, since raising 99999999999.9999 to a whole unit lands exactly on the
    // limit.
    if (quantity >= columnLimit || quantity <= -columnLimit)
        return std::nullopt;
    return quantity;
}

std::optional<qint64> fromText(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals
        = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // "5." and ".5" pass; an empty text, a lone sign and a lone point do not.
    if (whole.empty() && decimals.empty())
        return std::nullopt;
    qint64 value = 0;
    for (const char c : whole) {
        // Testing before each digit is added keeps value below 10^12 however long the text is; the
        // last digit gets its own test after the loop.
        if (c < '0' || c > '9' || value >= columnLimit / unit)
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value >= columnLimit / unit)
        return std::nullopt;
    value *= unit;
    qint64 scale = unit / 10;
    // "0.07005" collects 700 from four decimals, then the fifth makes it 701. Later digits change
    // nothing but must still be digits.
    for (size_t i = 0; i < decimals.size(); ++i) {
        const char c = decimals[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        if (scale > 0) {
            value += (c - '0') * scale;
            scale /= 10;
        } else if (i == 4 && c >= '5') {
            ++value; // the digits after the fourth decimal round half away from zero
        }
    }
    if (value >= columnLimit)
        return std::nullopt; // rounded up past the largest quantity
    return negative ? -value : value;
}

std::optional<qint64> fromDouble(double value)
{
    const double scaled = std::round(value * double(unit));
    // Must come before the cast: converting a NaN, an infinity or a double beyond the 64-bit range
    // to an integer is undefined.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= double(columnLimit))
        return std::nullopt;
    return qint64(scaled);
}

void appendText(std::string &out, qint64 quantity)
{
    if (quantity < 0)
        out += '-';
    // Negating as unsigned also holds for the lowest qint64, where a signed negation would
    // overflow.
    const quint64 magnitude = quantity < 0 ? 0 - quint64(quantity) : quint64(quantity);
    char digits[24];
    const auto whole = std::to_chars(digits, digits + sizeof digits, magnitude / unit);
    out.append(digits, whole.ptr);
    out += '.';
    const quint64 fraction = magnitude % unit;
    char fractionDigits[4];
    // Filled from the right so that leading zeros stay: a fraction of 700 prints as "0700".
    for (int i = 3, f = int(fraction); i >= 0; --i, f /= 10)
        fractionDigits[i] = char('0' + f % 10);
    out.append(fractionDigits, 4);
}

} // namespace PlanQuantity
