#pragma once

#include "core/Money.h"

#include <QCborMap>
#include <QString>

namespace orvalo {

class TfrmDM;
namespace sync {
class SyncOpScope;
}

// What the account panel and the modify dialog gather.
struct AccountInput
{
    QString type, owner, name, remark;
    QString amountText; // balance or initial amount; not used by modify
};

// Creating, modifying, adjusting and deleting accounts; each call is one transaction
// and throws ValidationError (fields "theType", "FName", "AName", "AMoney", "Remark") before writing.
class Accounts
{
public:
    explicit Accounts(TfrmDM &dm) : m_dm(dm) {}

    // amountLabel is "账户余额" in the account window and "初始金额" in the wizard step.
    qint64 create(const AccountInput &input, const QString &amountLabel = QStringLiteral("账户余额"));
    // Changes type, owner, name and remark; a new name is carried into every table naming the account.
    void modify(qint64 id, const AccountInput &input);
    // Sets the balance to the real amount and logs the difference as "调账".
    void adjust(qint64 id, const QString &realText);
    // Moves the balance by the difference and logs it as "调账". An op carries the difference the
    // user's device found, so a posting made meanwhile elsewhere still counts.
    void adjustBy(qint64 id, Money difference);
    // Refuses while the balance is not 0.
    void remove(qint64 id);
    // The wizard step deletes without the balance test.
    void removeAnyway(qint64 id);

    static QString nonZeroBalanceMessage();

private:
    void validate(const AccountInput &input) const;
    QCborMap opArgs(sync::SyncOpScope &op, const AccountInput &input) const;
    void erase(qint64 id, bool anyway);

    TfrmDM &m_dm;
};

} // namespace orvalo
