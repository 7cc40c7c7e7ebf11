#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

// The layer of the busy animation. As a child it covers its parent and
// follows its size; as a window it is only the panel. It never takes the
// focus and swallows mouse input. It animates at about 30 frames a second
// while shown.
class BusyOverlay : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int kind READ kind)
    Q_PROPERTY(QString caption READ caption)
    Q_PROPERTY(int frame READ frame)
public:
    enum Kind { Connecting = 0, Processing = 1, Loading = 6 };

    // parent nullptr: a frameless window on top of the others.
    explicit BusyOverlay(QWidget *parent);

    int kind() const { return m_kind; }
    QString caption() const { return m_caption; }
    int frame() const { return m_frame; }
    void setContent(int kind, const QString &caption);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QRect panelRect() const;
    void paintConnecting(QPainter &painter, const QRectF &area) const;
    void paintProcessing(QPainter &painter, const QRectF &area) const;
    void paintLoading(QPainter &painter, const QRectF &area) const;

    QTimer m_timer;
    int m_kind = Processing;
    QString m_caption;
    int m_frame = 0;
};
