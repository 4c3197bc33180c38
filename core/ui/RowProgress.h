#pragma once

#include "core/Progress.h"

#include <QString>
#include <algorithm>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace orvalo {

// A progress dialog over a window that appears only when a run takes longer than a moment.
// With a cancel text the dialog has a button of that text.
std::shared_ptr<QProgressDialog> makeRowProgress(QWidget *parent, const QString &label, qint64 total,
                                                 const QString &cancelText = QString());
void showRowProgress(QProgressDialog &dialog, qint64 done);
// How long a run goes unseen before its dialog appears (half a second; tests may make it 0).
void setRowProgressDelay(int milliseconds);

// The progress of a logic call shown in such a dialog, made at the first report. When cancellable,
// its "取消" button makes the report answer false.
Progress rowProgress(QWidget *parent, const QString &label, bool cancellable);
// An import's: it may be cancelled until it commits.
Progress importProgress(QWidget *parent);
// Tells that the import was cancelled and booked nothing.
void showImportCancelled(QWidget *parent);

// Passes the rows of a source on unchanged while a long pull shows how far it has come.
template <typename Row>
std::function<bool(Row &)> withProgress(QWidget *parent, const QString &label, qint64 total,
                                         std::function<bool(Row &)> next)
{
    auto dialog = makeRowProgress(parent, label, total);
    auto done = std::make_shared<qint64>(0);
    return [dialog, done, total, next = std::move(next)](Row &row) {
        const bool more = next(row);
        if (more)
            ++*done;
        if (!more || *done % 200 == 0)
            showRowProgress(*dialog, more ? std::min(*done, total) : total);
        return more;
    };
}

} // namespace orvalo
