#pragma once

#include "platform/widgets/krdwidgets_export.h"

#include <QFrame>

// A drawn line or box that separates parts of a form; takes no focus and lets
// mouse clicks through. Box is a sunken single box, Frame an etched double
// frame, the lines are etched lines along one edge, Spacer draws nothing.
class KRDWIDGETS_EXPORT TBevel : public QFrame
{
    Q_OBJECT
public:
    enum class Shape { Box, Frame, TopLine, BottomLine, LeftLine, RightLine, Spacer };

    explicit TBevel(QWidget *parent = nullptr);

    Shape shape() const { return m_shape; }
    void setShape(Shape shape);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Shape m_shape = Shape::Box;
};
