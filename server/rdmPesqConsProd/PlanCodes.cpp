/*
 * Numbers codes in first-seen order and ranks them by byte order; add() relies on find(), which
 * remembers its last hit so that runs of one code skip the hash.
 */
#include "server/rdmPesqConsProd/PlanCodes.h"

#include <algorithm>
#include <numeric>

namespace {

QByteArrayView view(std::string_view code)
{
    return QByteArrayView(code.data(), qsizetype(code.size()));
}

} // namespace

int PlanCodes::add(std::string_view code)
{
    const int found = find(code);
    if (found != none)
        return found;
    const int number = int(m_codes.size());
    m_codes.emplace_back(code);
    // The key must view the stored copy, as the caller's text may be gone later. A deque does not
    // move its elements when it grows at the end.
    m_numbers.insert(view(m_codes.back()), number);
    return number;
}

int PlanCodes::find(std::string_view code) const
{
    if (m_lastNumber != none && code == m_lastCode)
        return m_lastNumber;
    const auto found = m_numbers.constFind(view(code));
    if (found == m_numbers.cend())
        return none;
    m_lastCode = m_codes[size_t(*found)];
    m_lastNumber = *found;
    return *found;
}

std::vector<int> PlanCodes::ranks() const
{
    return ranksOf(m_codes);
}

std::vector<int> PlanCodes::ranksOf(const std::deque<std::string> &codes)
{
    std::vector<int> byCode(codes.size());
    std::iota(byCode.begin(), byCode.end(), 0);
    std::sort(byCode.begin(), byCode.end(),
        [&](int a, int b) { return codes[size_t(a)] < codes[size_t(b)]; });
    std::vector<int> ranks(codes.size());
    // Inverts byCode: codes C, A, B give byCode 1, 2, 0 and ranks 2, 0, 1.
    for (size_t rank = 0; rank < byCode.size(); ++rank)
        ranks[size_t(byCode[rank])] = int(rank);
    return ranks;
}
