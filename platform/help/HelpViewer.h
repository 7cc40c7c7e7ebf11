#pragma once

#include "platform/help/krdhelp_export.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QTextBrowser;

// The help window: a browser over a help file's HTML topics.
//
// A help file is a folder of topics named after the file without its
// extension ("Krdhelp.hlp" is the folder "Krdhelp"), one HTML page per
// context ("12300800.html"), linking to each other by relative links. The
// folder is looked for in $KRD_HELP_DIR, then in "help" beside the program,
// one folder up, and in "../share/krd/help".
//
// One window serves the application: created at the first showTopic, then
// raised and pointed at the new topic. Back and forward follow the links
// (Alt+Left, Alt+Right); Esc closes the window.
class KRDHELP_EXPORT HelpViewer : public QWidget
{
    Q_OBJECT
public:
    // Shows the topic and returns the window (owned by itself; it is deleted
    // when closed). Throws HelpError naming the topic and the folders looked
    // in when the topic is missing, or when the help file or context holds
    // anything but a plain name.
    static HelpViewer *showTopic(const QString &helpFile, const QString &context);
    static HelpViewer *showTopic(const QString &helpFile, int context);

    // The topic's file; empty when it is not found.
    static QString topicPath(const QString &helpFile, const QString &context);
    static QStringList helpFolders();

    // The window while it is open; null otherwise.
    static HelpViewer *current();

    QTextBrowser *browser() const { return m_browser; }
    QString topicFile() const { return m_topicFile; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    HelpViewer();
    void open(const QString &file);

    QTextBrowser *m_browser;
    QString m_topicFile;
};
