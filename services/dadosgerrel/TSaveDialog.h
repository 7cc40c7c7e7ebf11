#pragma once

#include "services/dadosgerrel/dadosgerrel_export.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

// A save-file dialog component: Execute() asks for a file to write, with a
// choice of file types. Owned by its form (QObject child); the dialog opens
// over the owner when the owner is a widget.
class DADOSGERREL_EXPORT TSaveDialog : public QObject
{
    Q_OBJECT
public:
    explicit TSaveDialog(QObject *owner = nullptr);

    QString Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    // File types, "PDF (*.pdf);;CSV (*.csv)"; the first pattern of the chosen
    // type is added to a name typed without extension.
    QString Filter() const { return m_filter; }
    void SetFilter(const QString &filter) { m_filter = filter; }
    int FilterIndex() const { return m_filterIndex; } // 1-based
    void SetFilterIndex(int index) { m_filterIndex = index; }
    QString InitialDir() const { return m_initialDir; }
    void SetInitialDir(const QString &folder) { m_initialDir = folder; }
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }

    // Modal; true with FileName() and FilterIndex() set when the user chose a
    // file (confirming to replace an existing one), false when cancelled.
    bool Execute();

    // The extension of filter `index` (1-based), such as "pdf"; empty for none.
    QString ExtensionOf(int index) const;

private:
    QWidget *dialogParent() const;

    QString m_title;
    QString m_filter;
    int m_filterIndex = 1;
    QString m_initialDir;
    QString m_fileName;
};
