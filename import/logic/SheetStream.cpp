/*
 * Hands rows from a reader thread to the caller through a bounded queue. push() waits while it is
 * full, next() while it is empty and the reader unfinished; one condition variable serves both.
 */
#include "import/logic/SheetStream.h"

#include "import/logic/WorkbookReader.h"

namespace orvalo {

namespace {

// Rows read ahead of the booking at most: enough to keep both busy, little memory.
constexpr size_t Ahead = 4096;

} // namespace

SheetStream::SheetStream(const QString &path) : m_reader([this, path] { read(path); })
{
}

SheetStream::~SheetStream()
{
    {
        // Set under the lock, so a push() about to wait cannot miss it.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_reader.join();
}

void SheetStream::read(const QString &path)
{
    std::exception_ptr error;
    try {
        WorkbookReader::streamSheet1(path, [this](SheetRow &&row) { push(std::move(row)); });
    } catch (const Stopped &) {
    } catch (...) {
        error = std::current_exception();
    }
    std::lock_guard lock(m_mutex);
    m_error = error;
    m_done = true;
    m_changed.notify_all();
}

void SheetStream::push(SheetRow &&row)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_stop || m_rows.size() < Ahead; });
    if (m_stop)
        throw Stopped{};
    m_rows.push_back(std::move(row));
    if (m_rows.size() == 1)
        m_changed.notify_all();
}

bool SheetStream::next(SheetRow &row)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_rows.empty() || m_done; });
    // Rows read before a failure are handed out first; the error follows the last of them.
    if (m_rows.empty()) {
        if (m_error)
            std::rethrow_exception(m_error);
        return false;
    }
    row = std::move(m_rows.front());
    m_rows.pop_front();
    // The reader waits only on a full queue, so just the step down from full wakes it.
    if (m_rows.size() == Ahead - 1)
        m_changed.notify_all();
    return true;
}

} // namespace orvalo
