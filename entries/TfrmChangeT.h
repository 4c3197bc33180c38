/*
 * Connects the transfer engine to EntryWindow, whose buttons and modes decide when each of the
 * overrides below is called.
 */
#pragma once

#include "entries/EntryWindow.h"

namespace orvalo {

// "转账": transfers between the household's accounts.
class TfrmChangeT : public EntryWindow
{
    Q_OBJECT
public:
    explicit TfrmChangeT(WindowContext &ctx, QWidget *parent = nullptr);

protected:
    qint64 store(qint64 id, bool isNew) override;
    void erase(qint64 id) override;
    void eraseAll(const EntryFilter &filter) override;
    void openQuery() override;
};

} // namespace orvalo
