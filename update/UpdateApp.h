#pragma once

#include "core/ProgramFolder.h"

#include <QLockFile>
#include <memory>

namespace orvalo {

class TfrmUpdate;

// The Update program: one copy at a time, then its window.
class UpdateApp
{
public:
    explicit UpdateApp(const QString &programFolder);
    ~UpdateApp();

    // False when another copy runs (after telling the user).
    bool start();
    TfrmUpdate *window() const { return m_window.get(); }

    static QString lockPath();

private:
    ProgramFolder m_folder;
    QLockFile m_lock;
    std::unique_ptr<TfrmUpdate> m_window;
};

} // namespace orvalo
