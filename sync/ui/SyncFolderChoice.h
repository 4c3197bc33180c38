#pragma once

#include "core/ui/PathPicker.h"

namespace orvalo {

// Where the household's files are kept, as the user chooses it: today a local folder (one that a
// sync program keeps in step, a share or a USB stick). The logic takes the place as text, so another
// kind of place can be offered here later without the dialogs changing.
class SyncFolderChoice : public PathPicker
{
    Q_OBJECT
public:
    explicit SyncFolderChoice(QWidget *parent = nullptr);

    QString place() const;
};

} // namespace orvalo
