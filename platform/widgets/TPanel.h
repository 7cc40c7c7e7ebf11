#pragma once

#include "platform/widgets/krdwidgets_export.h"

#include <QFrame>
#include <QString>

// A container with an outer and an inner bevel, each none, lowered or raised,
// one pixel wide. Its Caption is kept, but drawn (centred) only when
// ShowCaption is set, since the screen's panels are covered by their controls.
class KRDWIDGETS_EXPORT TPanel : public QFrame
{
    Q_OBJECT
public:
    enum class Bevel { None, Lowered, Raised };

    explicit TPanel(QWidget *parent = nullptr);

    Bevel BevelOuter() const { return m_outer; }
    void SetBevelOuter(Bevel bevel);
    Bevel BevelInner() const { return m_inner; }
    void SetBevelInner(Bevel bevel);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    bool ShowCaption() const { return m_showCaption; }
    void SetShowCaption(bool show);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect drawBevel(QPainter &painter, QRect rect, Bevel bevel) const;

    Bevel m_outer = Bevel::Raised;
    Bevel m_inner = Bevel::None;
    QString m_caption;
    bool m_showCaption = false;
};
