#pragma once

#include "platform/widgets/krdwidgets_export.h"

class QFileDialog;

namespace krdwidgets {

// Prepares a file dialog of ours: Qt's own widgets (never the desktop's), and
// icons and type names decided from file names alone, so that listing a folder
// never opens a file in it. Opening and closing a file drops every POSIX lock
// this process holds on it, such as the ones SQLite keeps on an open database
// and its -wal/-shm files. Call before the dialog is shown; the icon provider
// it installs lives as long as the application.
KRDWIDGETS_EXPORT void prepareFileDialog(QFileDialog &dialog);

} // namespace krdwidgets
