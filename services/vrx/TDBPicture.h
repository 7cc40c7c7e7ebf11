#pragma once

#include "services/vrx/vrx_export.h"

#include <QList>
#include <QString>

// The level structure of a hierarchical code, read from its picture: in
// "99.99.999" the code has three levels, ending at lengths 2, 4 and 7 of the
// code written without literals. Code positions are the edit-mask characters
// 9 0 a A L l C c; any other character ('.', '-', '/', ...) is a literal that
// separates levels ('\' makes the next character a literal; '>' and '<' only
// change letter case and count as neither).
// A plain value: copy it freely.
class VRX_EXPORT TDBPicture
{
public:
    TDBPicture() = default;
    explicit TDBPicture(const QString &picture);

    QString Picture() const { return m_picture; }

    // The edit mask of the picture for a mask edit: the picture, literals left
    // out of the edit's text, "_" for a blank ("99.99.999" -> "99.99.999;0;_").
    // Empty for an empty picture (no mask).
    QString EditMask() const;

    // Number of levels.
    int GetTtNiveis() const { return static_cast<int>(m_levelEnds.size()); }

    // Level of `code` as text, "1" to GetTtNiveis(). The code may carry the
    // picture's literals or not; surrounding blanks are ignored. A blank code
    // is level "0"; a length between two level ends counts as the higher
    // level; a code longer than the full length is of the last level.
    QString Nivel(const QString &code) const;

    // Code length up to the level given as text: "0", a negative level or a
    // text that is no number gives 0; a level above the last gives the full
    // length.
    int TamAcNivel(const QString &level) const;

    // `code` without the picture's literals and surrounding blanks, as it is
    // stored: "15.01.003" -> "1501003".
    QString Plain(const QString &code) const { return withoutLiterals(code); }

    // Code length up to the last level.
    int FullLength() const { return m_levelEnds.isEmpty() ? 0 : m_levelEnds.last(); }

private:
    QString withoutLiterals(const QString &code) const;

    QString m_picture;
    QList<int> m_levelEnds;
    QString m_literals;
};
