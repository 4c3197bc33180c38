#pragma once

#include "debts/OpenAmountWindowKind.h"
#include "debts/logic/OpenAmounts.h"
#include "entries/EntryWindow.h"

namespace orvalo {

// The debt, credit or investment window: one class, the kind saying what differs; TfrmBorrow,
// TfrmDebt and TfrmTZ name the three.
class TfrmOpenAmounts : public EntryWindow
{
    Q_OBJECT
public:
    TfrmOpenAmounts(WindowContext &ctx, const OpenAmountWindowKind &kind, QWidget *parent = nullptr);
    const OpenAmountWindowKind &kind() const { return m_kind; }

    // The popup's commands.
    void recordCommand();  // 还债 / 收债 / 收益: nothing on a settled row
    void recordsCommand(); // 还债记录 / 收债记录 / 收益记录
    void changeCommand(bool increase);
    void changesCommand();
    void writeOffCommand(); // 坏账 (credits)

protected:
    qint64 store(qint64 id, bool isNew) override;
    void erase(qint64 id) override;
    void checkErase(qint64 id) override;
    void eraseAll(const EntryFilter &filter) override;
    void openQuery() override;

private:
    std::optional<OpenAmounts::Row> currentRow();

    const OpenAmountWindowKind &m_kind;
};

} // namespace orvalo
