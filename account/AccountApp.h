#pragma once

#include "core/ProgramFolder.h"
#include "core/RunTimeValues.h"

#include <QLockFile>
#include <memory>

namespace orvalo {

class TfrmDM;
class TfrmMain;

// The Account program: one copy at a time, the data module first, then the main window.
class AccountApp
{
public:
    explicit AccountApp(const QString &programFolder);
    ~AccountApp();

    // Runs the start-up sequence; false when the program must end at once.
    bool start();
    TfrmMain *mainWindow() const { return m_main.get(); }
    TfrmDM &dm() { return *m_dm; }
    RunTimeValues &values() { return m_values; }

    static QString lockPath();

private:
    ProgramFolder m_folder;
    QLockFile m_lock;
    RunTimeValues m_values;
    std::unique_ptr<TfrmDM> m_dm;
    std::unique_ptr<TfrmMain> m_main;
};

} // namespace orvalo
