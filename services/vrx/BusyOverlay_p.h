#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QPushButton;

// The layer of the busy animation. As a child it covers its parent and
// follows its size; as a window it is only the panel. It never takes the
// focus and swallows mouse input outside its "Cancelar" button. It animates
// at about 30 frames a second while shown; the seconds it shows count from
// its creation.
class BusyOverlay : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int kind READ kind)
    Q_PROPERTY(QString caption READ caption)
    Q_PROPERTY(int frame READ frame)
    Q_PROPERTY(QString stage READ stage)
    Q_PROPERTY(int seconds READ seconds)
public:
    enum Kind { Connecting = 0, Processing = 1, Loading = 6 };

    // parent nullptr: a frameless window on top of the others.
    explicit BusyOverlay(QWidget *parent);

    int kind() const { return m_kind; }
    QString caption() const { return m_caption; }
    int frame() const { return m_frame; }
    QString stage() const { return m_stage; }
    int seconds() const { return int(m_clock.elapsed() / 1000); }
    void setContent(int kind, const QString &caption, const QString &stage);
    // Shows itself `msecs` from now.
    void showAfter(int msecs);
    // Hides itself and drops a show still to come (it may outlive this call
    // for a while: a nested event loop holds its deletion back).
    void dismiss();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QRect panelRect() const;
    void placeCancelButton();
    void followTheWork();
    QString statusLine() const;
    void paintConnecting(QPainter &painter, const QRectF &area) const;
    void paintProcessing(QPainter &painter, const QRectF &area) const;
    void paintLoading(QPainter &painter, const QRectF &area) const;

    QTimer m_timer;
    QTimer m_showTimer;
    QElapsedTimer m_clock;
    QPushButton *m_cancel = nullptr;
    int m_kind = Processing;
    QString m_caption;
    QString m_stage;
    int m_frame = 0;
};
