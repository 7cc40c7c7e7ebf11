#include "services/vrx/CodePicture_p.h"

#include <algorithm>

CodePicture::CodePicture(const QString &editMask)
    : m_input(editMask)
{
    if (m_input.isEmpty())
        return;
    const QString picture = editMask.section(u';', 0, 0);
    m_shown = EditMask(picture + QStringLiteral(";1;") + m_input.blank());
    // A picture of digits and plain literals (such as "99.99.999") is applied
    // to a code of digits directly: the common case, and thousands of rows.
    bool plain = true;
    for (const QChar c : picture) {
        if (c == u'9' || c == u'0') {
            m_digitPositions.append(QChar());
        } else if (QStringLiteral("#LlAaCc<>\\_").contains(c)) {
            plain = false;
        } else {
            m_digitPositions.append(c);
            if (!m_literals.contains(c))
                m_literals += c;
        }
    }
    if (!plain)
        m_digitPositions.clear();
}

bool CodePicture::isLiteral(QChar c) const
{
    return m_literals.contains(c);
}

QString CodePicture::of(const QString &code) const
{
    if (m_input.isEmpty() || code.trimmed().isEmpty())
        return code;
    if (!m_digitPositions.isEmpty() && std::all_of(code.cbegin(), code.cend(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        })) {
        QString shown;
        shown.reserve(m_digitPositions.size());
        qsizetype next = 0;
        for (const QChar literal : m_digitPositions) {
            if (next == code.size())
                break;
            shown += literal.isNull() ? code.at(next++) : literal;
        }
        if (next == code.size())
            return shown;
    }
    return m_shown.textFromDisplay(m_input.displayFromText(code, false));
}
