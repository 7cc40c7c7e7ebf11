#pragma once

#include "platform/reports/ReportDocument.h"
#include "platform/reports/krdreports_export.h"

#include <QList>
#include <QTemporaryFile>
#include <memory>

// Laid-out pages kept out of memory, for outputs that need a page again or
// need the page count before their first page (print, PDF, preview).
//
// Each page is encoded compactly (about 25 bytes and the text of each thing
// drawn) into a temporary file of the store's own, removed with the store;
// memory holds 16 bytes per page and the page read last. Places keep single
// precision (far below a printer dot).
//
// Not thread-safe: one thread uses a store at a time.
class ReportLayout;

class KRDREPORTS_EXPORT ReportPageStore
{
public:
    ReportPageStore();
    ~ReportPageStore();
    ReportPageStore(const ReportPageStore &) = delete;
    ReportPageStore &operator=(const ReportPageStore &) = delete;

    // Throws ReportError when the temporary file cannot be written.
    void append(const ReportPage &page);
    // Appends the pages `layout` has still to give, to its end.
    void appendAll(ReportLayout &layout);
    int count() const { return int(m_places.size()); }
    // The page at `index` (0-based, below count()). Throws ReportError when
    // the temporary file cannot be read.
    ReportPage page(int index) const;
    qint64 bytesStored() const { return m_end; }
    // Whether every text stored holds only printable Latin-1 characters
    // (besides ReportPage::pageCountMark()).
    bool latin1Only() const { return m_latin1Only; }

    // What all stores alive in the process hold: pages stored, and pages
    // held decoded in memory.
    static qint64 pagesHeld();
    static qint64 pagesInMemory();

private:
    struct Place
    {
        qint64 offset;
        qint64 size;
    };

    void openFile();

    std::unique_ptr<QTemporaryFile> m_file;
    QList<Place> m_places;
    qint64 m_end = 0;
    bool m_latin1Only = true;
    mutable int m_cachedIndex = -1;
    mutable ReportPage m_cached;
};
