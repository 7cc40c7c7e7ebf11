#pragma once

#include "services/vrx/vrx_export.h"

#include <QPixmap>
#include <QString>
#include <QToolButton>
#include <functional>

// A flat tool button that takes no focus, with a two-state glyph: the picture
// for the enabled button in colour and the one for the disabled button greyed.
// OnClick runs inside the handler guard when the user clicks it.
class VRX_EXPORT TButtonFlat : public QToolButton
{
    Q_OBJECT
public:
    explicit TButtonFlat(QWidget *parent = nullptr);

    // A picture twice as wide as high holds both states side by side
    // (enabled | disabled); any other is the enabled state, greyed for the
    // disabled one.
    QPixmap Glyph() const { return m_glyph; }
    void SetGlyph(const QPixmap &glyph);
    int NumGlyphs() const;

    QString Hint() const { return m_hint; }
    void SetHint(const QString &hint);
    // The hint is shown as the button's tooltip only while ShowHint is set (the default).
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool show);
    // Text shown after the hint in the tooltip, such as the button's key and
    // what it does (" (F9): lista os pratos"); the hint itself is unchanged.
    QString HintDetail() const { return m_hintDetail; }
    void SetHintDetail(const QString &detail);

    bool Flat() const { return autoRaise(); }
    void SetFlat(bool flat) { setAutoRaise(flat); }

    std::function<void(QObject *sender)> OnClick;

private:
    void updateToolTip();

    QPixmap m_glyph;
    QString m_hint;
    QString m_hintDetail;
    bool m_showHint = true;
};
