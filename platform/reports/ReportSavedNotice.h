#pragma once

#include "platform/reports/krdreports_export.h"

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

// A bar that tells a file was saved and offers to open it ("Abrir", in the
// program the desktop opens it with) or to show its folder ("Mostrar na
// pasta"), both through QDesktopServices::openUrl. It does not block its
// window and stays until closed ("x") or shown for another file. When the
// desktop cannot open it, the bar says so in place of its message.
class KRDREPORTS_EXPORT ReportSavedNotice : public QFrame
{
    Q_OBJECT
public:
    explicit ReportSavedNotice(QWidget *parent = nullptr);

    void showFile(const QString &fileName);
    QString fileName() const { return m_fileName; }
    QString text() const;

private:
    void open(const QString &path);

    QString m_fileName;
    QLabel *m_text = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_folder = nullptr;
};
