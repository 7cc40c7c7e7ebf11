#pragma once

#include <QByteArrayView>
#include <QHash>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// The codes of one kind (branches, dishes, products) of a plan, each given a
// small whole number in the order they were first seen. A code's characters
// stay at the same address for the life of the table, so writers may refer
// to them without copying.
class PlanCodes
{
public:
    static constexpr int none = -1;

    // The number of `code`, adding it when new.
    int add(std::string_view code);
    // The number of `code`, or none.
    int find(std::string_view code) const;
    const std::string &code(int number) const { return m_codes[size_t(number)]; }
    int size() const { return int(m_codes.size()); }
    // The place of each code (by number) in the byte order of the codes.
    std::vector<int> ranks() const;
    // The place of each text of `codes` in their byte order.
    static std::vector<int> ranksOf(const std::deque<std::string> &codes);

private:
    std::deque<std::string> m_codes;
    QHash<QByteArrayView, int> m_numbers; // views into m_codes
    // The last code looked up: inputs come mostly grouped by branch.
    mutable std::string_view m_lastCode;
    mutable int m_lastNumber = none;
};
