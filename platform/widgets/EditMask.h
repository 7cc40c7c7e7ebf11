#pragma once

#include "platform/widgets/krdwidgets_export.h"

#include <QChar>
#include <QList>
#include <QString>

// An edit mask in the screen's notation, "mask;save;blank":
//   mask   0 digit required, 9 digit optional, # digit or sign optional,
//          L/l letter required/optional, A/a letter or digit required/optional,
//          C/c any character required/optional, > upper case, < lower case,
//          <> case unchanged, \ makes the next character a literal, _ a blank
//          literal; every other character is a literal.
//   save   0: the text leaves the literals out; 1 (default): the text keeps them.
//   blank  the character shown in unfilled positions (default "_").
// An empty definition is no mask. The class translates the mask to Qt's input
// mask and converts between the displayed text (one character per position)
// and the text of the screen's rules.
class KRDWIDGETS_EXPORT EditMask
{
public:
    EditMask() = default;
    explicit EditMask(const QString &definition);

    bool isEmpty() const { return m_positions.isEmpty(); }
    QString definition() const { return m_definition; }
    bool saveLiterals() const { return m_saveLiterals; }
    QChar blank() const { return m_blank; }
    int length() const { return int(m_positions.size()); }

    // The mask for QLineEdit::setInputMask; empty when there is no mask.
    QString qtInputMask() const;

    // The text of a displayed text: literals only when saveLiterals(), the
    // unfilled positions before the last filled one as blanks (" "), nothing
    // after the last filled position; empty when no position is filled.
    QString textFromDisplay(const QString &display) const;

    // The characters typed into the input positions of a display, unfilled
    // ones as blanks, up to the last filled position.
    QString inputFromDisplay(const QString &display) const;

    // The displayed text for `text`: each character goes into the next input
    // position that accepts it (case converted as the mask says); a blank
    // leaves a position unfilled; a character that fits nowhere is dropped.
    // With `textHasLiterals` a character equal to the literal at its place is
    // taken as that literal; without, literal positions are simply skipped.
    QString displayFromText(const QString &text, bool textHasLiterals) const;

private:
    enum class Kind { Literal, Digit, DigitOrSign, Letter, LetterOrDigit, Any };
    enum class Case { Keep, Upper, Lower };
    struct Position
    {
        Kind kind = Kind::Literal;
        bool required = false;
        Case letterCase = Case::Keep;
        QChar literal;
    };

    void parseMask(const QString &mask);
    bool isFilled(const QString &display, int index) const;
    int lastFilled(const QString &display) const;
    static bool accepts(const Position &position, QChar c);
    static QChar converted(const Position &position, QChar c);

    QString m_definition;
    QList<Position> m_positions;
    bool m_saveLiterals = true;
    QChar m_blank = QLatin1Char('_');
};
