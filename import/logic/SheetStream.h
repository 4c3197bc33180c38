#pragma once

#include "import/logic/WorkbookSheet.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace orvalo {

// The rows of a workbook's "Sheet1" read on a thread of their own while the caller books the rows
// already read: an import goes at the pace of the slower of the two, and holds only a bounded run of
// rows between them (WorkbookReader::streamSheet1).
class SheetStream
{
public:
    explicit SheetStream(const QString &path);
    // Stops the reader where it is and waits for it.
    ~SheetStream();
    SheetStream(const SheetStream &) = delete;
    SheetStream &operator=(const SheetStream &) = delete;

    // The next row with any cell, in order (the heading row first); false after the last. Throws
    // what the reader threw: WorkbookError, or SheetCollector::Unordered.
    bool next(SheetRow &row);

private:
    struct Stopped
    {
    };
    void read(const QString &path);
    void push(SheetRow &&row);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<SheetRow> m_rows;
    bool m_done = false;
    bool m_stop = false;
    std::exception_ptr m_error;
    std::thread m_reader;
};

} // namespace orvalo
