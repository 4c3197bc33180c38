#pragma once

#include <QString>
#include <algorithm>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace orvalo {

// A progress dialog over a window that appears only when a run takes longer than a moment.
std::shared_ptr<QProgressDialog> makeRowProgress(QWidget *parent, const QString &label, qint64 total);
void showRowProgress(QProgressDialog &dialog, qint64 done);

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
