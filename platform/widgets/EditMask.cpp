/*
 * Translates an edit mask definition into a Qt input mask and converts between the displayed text
 * and the stored one. The constructor splits the definition and parses its first field into a list
 * of positions, one for each displayed character, and the other methods walk that list, so an
 * index into the display is also an index into the positions. When the mask is empty, text passes
 * through the conversions unchanged.
 */
#include "platform/widgets/EditMask.h"

#include <QStringList>

namespace {

// Splits "mask;save;blank" at the separators that are not escaped by "\".
QStringList splitFields(const QString &definition)
{
    // Starts with one empty field, so last() here and at(0) in the constructor are valid even for
    // an empty definition.
    QStringList fields(QString {});
    for (qsizetype i = 0; i < definition.size(); ++i) {
        const QChar c = definition.at(i);
        if (c == QLatin1Char('\\') && i + 1 < definition.size()) {
            // The backslash is kept along with its character, because parseMask() still has to see
            // the escape: "00\;0;1;_" splits into "00\;0", "1" and "_". After the third field has
            // begun, further semicolons belong to it.
            fields.last() += c;
            fields.last() += definition.at(++i);
        } else if (c == QLatin1Char(';') && fields.size() < 3) {
            fields.append(QString {});
        } else {
            fields.last() += c;
        }
    }
    return fields;
}

// Characters with a meaning in Qt's input masks; as literals they need "\".
bool isQtMaskCharacter(QChar c)
{
    static const QString special = QStringLiteral("AaNnXx90Dd#HhBb><!;\\[]{}");
    return special.contains(c);
}

} // namespace

EditMask::EditMask(const QString &definition)
    : m_definition(definition)
{
    const QStringList fields = splitFields(definition);
    if (fields.size() > 1)
        m_saveLiterals = fields.at(1) != QLatin1String("0");
    if (fields.size() > 2 && !fields.at(2).isEmpty())
        m_blank = fields.at(2).at(0);
    parseMask(fields.at(0));
}

void EditMask::parseMask(const QString &mask)
{
    struct InputCharacter
    {
        char character;
        Kind kind;
        bool required;
    };
    static constexpr InputCharacter inputCharacters[] = {
        { '0', Kind::Digit, true },
        { '9', Kind::Digit, false },
        { '#', Kind::DigitOrSign, false },
        { 'L', Kind::Letter, true },
        { 'l', Kind::Letter, false },
        { 'A', Kind::LetterOrDigit, true },
        { 'a', Kind::LetterOrDigit, false },
        { 'C', Kind::Any, true },
        { 'c', Kind::Any, false },
    };

    Case letterCase = Case::Keep;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        const QChar next = i + 1 < mask.size() ? mask.at(i + 1) : QChar();
        if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
            // A case sign directly followed by its opposite ends case conversion. In ">L<>L" the
            // first letter is upper-cased and the second kept as typed. Both signs are consumed
            // together, or the second would start a conversion of its own.
            const bool caseOff
                = next == (c == QLatin1Char('>') ? QLatin1Char('<') : QLatin1Char('>'));
            letterCase = caseOff ? Case::Keep : c == QLatin1Char('>') ? Case::Upper : Case::Lower;
            i += caseOff ? 1 : 0;
            continue;
        }
        // Neither takes up a displayed position: "!" is skipped, and so is a backslash with
        // nothing after it to escape.
        if (c == QLatin1Char('!') || (c == QLatin1Char('\\') && next.isNull()))
            continue;

        Position position;
        position.letterCase = letterCase;
        // An unescaped underscore displays as a space; "\_" takes the branch below and stays an
        // underscore.
        position.literal = c == QLatin1Char('_') ? QLatin1Char(' ') : c;
        if (c == QLatin1Char('\\')) {
            position.literal = next;
            ++i;
        } else {
            for (const InputCharacter &input : inputCharacters) {
                if (c == QLatin1Char(input.character)) {
                    position.kind = input.kind;
                    position.required = input.required;
                    position.literal = QChar();
                }
            }
        }
        m_positions.append(position);
    }
}

// The digit signs swap meaning between the two notations: here "0" is required and "9" optional,
// in Qt the reverse. With blank "_", the mask "00/99" becomes "99/00;_".
QString EditMask::qtInputMask() const
{
    if (isEmpty())
        return {};
    QString qt;
    Case currentCase = Case::Keep;
    for (const Position &p : m_positions) {
        // A case sign is written only when an input position needs a different case from the last
        // one written, so ">LL-LL" gives ">AA-AA" with a single sign.
        if (p.kind != Kind::Literal && p.letterCase != currentCase) {
            currentCase = p.letterCase;
            qt += currentCase == Case::Upper ? QLatin1Char('>')
                : currentCase == Case::Lower ? QLatin1Char('<')
                                             : QLatin1Char('!');
        }
        switch (p.kind) {
        case Kind::Literal:
            if (isQtMaskCharacter(p.literal))
                qt += QLatin1Char('\\');
            qt += p.literal;
            break;
        case Kind::Digit:
            qt += p.required ? QLatin1Char('9') : QLatin1Char('0');
            break;
        case Kind::DigitOrSign:
            qt += QLatin1Char('#');
            break;
        case Kind::Letter:
            qt += p.required ? QLatin1Char('A') : QLatin1Char('a');
            break;
        case Kind::LetterOrDigit:
            qt += p.required ? QLatin1Char('N') : QLatin1Char('n');
            break;
        case Kind::Any:
            qt += p.required ? QLatin1Char('X') : QLatin1Char('x');
            break;
        }
    }
    qt += QLatin1Char(';');
    qt += m_blank;
    return qt;
}

// `index` must be a valid position, though the display may be shorter than the mask. A typed space
// counts as unfilled, the same as the blank character.
bool EditMask::isFilled(const QString &display, int index) const
{
    if (m_positions.at(index).kind == Kind::Literal || index >= display.size())
        return false;
    const QChar c = display.at(index);
    return c != m_blank && c != QLatin1Char(' ');
}

int EditMask::lastFilled(const QString &display) const
{
    for (int i = length() - 1; i >= 0; --i) {
        if (isFilled(display, i))
            return i;
    }
    // With -1 the loops of the callers never run, so an untouched field gives an empty text,
    // without its literals.
    return -1;
}

QString EditMask::textFromDisplay(const QString &display) const
{
    if (isEmpty())
        return display;
    QString text;
    const int last = lastFilled(display);
    // Stops at the last filled position, but keeps gaps before it as spaces so that later
    // characters hold their place. For "00/00" showing "1_/3_" the text is "1 /3" with literals
    // saved and "1 3" without.
    for (int i = 0; i <= last; ++i) {
        const Position &p = m_positions.at(i);
        if (p.kind == Kind::Literal) {
            if (m_saveLiterals)
                text += p.literal;
        } else {
            text += isFilled(display, i) ? display.at(i) : QLatin1Char(' ');
        }
    }
    return text;
}

QString EditMask::inputFromDisplay(const QString &display) const
{
    if (isEmpty())
        return display;
    QString input;
    const int last = lastFilled(display);
    for (int i = 0; i <= last; ++i) {
        if (m_positions.at(i).kind != Kind::Literal)
            input += isFilled(display, i) ? display.at(i) : QLatin1Char(' ');
    }
    return input;
}

// Starts from an empty display with the literals in place, then lays the text over it. On "00/00"
// both "1234" and, with `textHasLiterals`, "12/34" give "12/34".
QString EditMask::displayFromText(const QString &text, bool textHasLiterals) const
{
    if (isEmpty())
        return text;
    QString display;
    for (const Position &p : m_positions)
        display += p.kind == Kind::Literal ? p.literal : m_blank;

    int index = 0;
    for (const QChar c : text) {
        bool wasLiteral = false;
        // Passes the literals before the next input position. A character equal to one of them is
        // used up by it; otherwise it goes on to the input position that follows.
        while (!wasLiteral && index < length() && m_positions.at(index).kind == Kind::Literal) {
            wasLiteral = textHasLiterals && c == m_positions.at(index).literal;
            ++index;
        }
        if (wasLiteral)
            continue;
        if (index >= length())
            break;
        const Position &p = m_positions.at(index);
        if (c == QLatin1Char(' ') || c == m_blank) {
            // A gap uses up its position, so "1 3" from inputFromDisplay() comes back as "1_/3_".
            ++index;
        } else if (accepts(p, c)) {
            display[index] = converted(p, c);
            ++index;
        }
    }
    return display;
}

bool EditMask::accepts(const Position &position, QChar c)
{
    switch (position.kind) {
    case Kind::Literal:
        return false;
    case Kind::Digit:
        return c.isDigit();
    case Kind::DigitOrSign:
        return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
    case Kind::Letter:
        return c.isLetter();
    case Kind::LetterOrDigit:
        return c.isLetterOrNumber();
    case Kind::Any:
        return c.isPrint();
    }
    return false;
}

// Maps one character to one character, so the display keeps the same length as the position list.
QChar EditMask::converted(const Position &position, QChar c)
{
    switch (position.letterCase) {
    case Case::Upper:
        return c.toUpper();
    case Case::Lower:
        return c.toLower();
    case Case::Keep:
        break;
    }
    return c;
}
