#include "services/vrx/TButtonFlat.h"

#include "services/vrx/Glyphs.h"
#include "services/vrx/HandlerGuard.h"

#include <QIcon>

TButtonFlat::TButtonFlat(QWidget *parent)
    : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // OnClick is looked up at each click, so it can be assigned or changed at any time after
    // construction.
    connect(this, &QToolButton::clicked, this, [this] {
        vrx::guard([this] {
            if (OnClick)
                OnClick(this);
        });
    });
}

void TButtonFlat::SetGlyph(const QPixmap &glyph)
{
    m_glyph = glyph;
    QIcon icon;
    if (!glyph.isNull()) {
        // A 32x16 picture is two 16x16 states, so width becomes 16 and the disabled half starts at
        // x = 16; a 16x16 picture is a single state.
        const bool twoStates = glyph.width() == 2 * glyph.height();
        const int width = twoStates ? glyph.height() : glyph.width();
        const QPixmap enabled = glyph.copy(0, 0, width, glyph.height());
        const QPixmap disabled
            = twoStates ? glyph.copy(width, 0, width, glyph.height()) : Glyphs::greyed(glyph);
        icon.addPixmap(enabled, QIcon::Normal);
        icon.addPixmap(enabled, QIcon::Active);
        icon.addPixmap(disabled, QIcon::Disabled);
        setIconSize(enabled.size());
    }
    // A null glyph arrives here with an empty icon, which clears the button's picture but keeps
    // the last icon size.
    setIcon(icon);
}

int TButtonFlat::NumGlyphs() const
{
    // Must use the same width test as SetGlyph(), or the count would disagree with the way the
    // picture is split. A null glyph counts as 1.
    return !m_glyph.isNull() && m_glyph.width() == 2 * m_glyph.height() ? 2 : 1;
}

void TButtonFlat::SetHint(const QString &hint)
{
    m_hint = hint;
    updateToolTip();
}

void TButtonFlat::SetShowHint(bool show)
{
    m_showHint = show;
    updateToolTip();
}

void TButtonFlat::SetHintDetail(const QString &detail)
{
    m_hintDetail = detail;
    updateToolTip();
}

void TButtonFlat::updateToolTip()
{
    setToolTip(m_showHint ? m_hint + m_hintDetail : QString());
}
