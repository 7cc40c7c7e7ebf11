/*
 * Runs a modal save dialog from settings kept in the object and writes the choice back into them.
 * Execute() builds a new QFileDialog each time, and only an accepted one changes the stored file,
 * filter index and folder. A cancel thus leaves the former values, and the next dialog starts in
 * the folder last used.
 */
#include "services/dadosgerrel/TSaveDialog.h"

#include "platform/widgets/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>

namespace {

// The initial folder when it exists, else the user's documents folder when it
// exists, else the home folder: the dialog never opens on a missing folder.
QString startFolder(const QString &initialDir)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    for (const QString &folder : { initialDir, documents }) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return QFileInfo(folder).absoluteFilePath();
    }
    return QDir::homePath();
}

} // namespace

TSaveDialog::TSaveDialog(QObject *owner)
    : QObject(owner)
{ }

QWidget *TSaveDialog::dialogParent() const
{
    // An owner that is no widget gives null, and the dialog then opens without a parent.
    QWidget *owner = qobject_cast<QWidget *>(parent());
    return owner ? owner->window() : nullptr;
}

QString TSaveDialog::ExtensionOf(int index) const
{
    // value() gives an empty string for a position outside the list, so index 0 or one past the
    // end yields no extension.
    const QString filter = m_filter.split(QStringLiteral(";;")).value(index - 1);
    // "Planilha XLSX (*.xlsx)" yields "xlsx"; "*.*" yields nothing, since a letter or digit must
    // follow the dot.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

bool TSaveDialog::Execute()
{
    QFileDialog dialog(dialogParent(), m_title);
    dialog.setObjectName(objectName().isEmpty() ? QStringLiteral("saveDialog") : objectName());
    krdwidgets::prepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = m_filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // With five filters an index of 0 selects the first and 9 the fifth.
        dialog.selectNameFilter(
            filters.value(std::clamp(m_filterIndex, 1, int(filters.size())) - 1));
    }
    dialog.setDefaultSuffix(ExtensionOf(m_filterIndex));
    // The default suffix follows the type the user picks.
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
        [this, &dialog, filters](const QString &filter) {
            // A filter missing from the list gives -1 + 1 = 0, hence an empty suffix.
            dialog.setDefaultSuffix(ExtensionOf(int(filters.indexOf(filter)) + 1));
        });
    dialog.setDirectory(startFolder(m_initialDir));
    if (!m_fileName.isEmpty())
        dialog.selectFile(m_fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    m_fileName = dialog.selectedFiles().first();
    const int chosen = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (chosen > 0)
        m_filterIndex = chosen;
    m_initialDir = QFileInfo(m_fileName).absolutePath();
    return true;
}
