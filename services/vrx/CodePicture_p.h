#pragma once

#include "platform/widgets/EditMask.h"

#include <QList>
#include <QString>

// The picture of a code column, from its edit mask: a code with its literals
// in place, nothing after its last character ("0101001" as "01.01.001",
// "0101" as "01.01"). An empty mask shows codes as they are.
class CodePicture
{
public:
    explicit CodePicture(const QString &editMask);
    bool isEmpty() const { return m_input.isEmpty(); }
    QString of(const QString &code) const;
    // Whether `c` is one of the picture's literals (the "." of "99.99.999").
    bool isLiteral(QChar c) const;

private:
    EditMask m_input;
    EditMask m_shown; // the same positions, keeping the literals
    QList<QChar> m_digitPositions; // a digit (null) or the literal at each place
    QString m_literals;
};
