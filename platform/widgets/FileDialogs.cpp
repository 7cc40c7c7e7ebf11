#include "platform/widgets/FileDialogs.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <qapplicationstatic.h>

namespace {

// Qt's provider asks the MIME database with content sniffing, which reads the
// file; this one matches by extension only. Folders and drives need no file
// content, so they keep Qt's answers. Called from the dialog's file-information
// thread as well as the GUI thread; QMimeDatabase is thread-safe.
class NameOnlyIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QFileIconProvider::icon(info.isRoot() ? Drive : Folder);
        const QIcon themed
            = info.isFile() ? QIcon::fromTheme(mimeTypeOf(info).iconName()) : QIcon();
        return themed.isNull() ? QFileIconProvider::icon(File) : themed;
    }

    QString type(const QFileInfo &info) const override
    {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType mime = mimeTypeOf(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    static QMimeType mimeTypeOf(const QFileInfo &info)
    {
        return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    }
};

Q_APPLICATION_STATIC(NameOnlyIconProvider, nameOnlyIconProvider)

} // namespace

void krdwidgets::prepareFileDialog(QFileDialog &dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(nameOnlyIconProvider());
}
