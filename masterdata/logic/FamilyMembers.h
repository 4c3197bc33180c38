#pragma once

#include <QString>

namespace orvalo {

class TfrmDM;

struct MemberInput
{
    QString name, relation, birthday, remark; // birthday "yyyy-mm-dd"
};

// Creating, modifying (with the rename carried everywhere) and deleting family members.
// Each call is one transaction; ValidationError names the field "FName".
class FamilyMembers
{
public:
    explicit FamilyMembers(TfrmDM &dm) : m_dm(dm) {}

    qint64 create(const MemberInput &input);
    void modify(qint64 id, const MemberInput &input);
    void remove(qint64 id);

private:
    TfrmDM &m_dm;
};

} // namespace orvalo
