/*
 * Presents a statement preview as a table and writes the user's ticks, names and link choices back
 * into that same preview, which the owner later reads through preview(). The status of a line
 * decides what can be changed: flags grants the right, setData checks it again, and data hides
 * what does not apply. Changes that affect what gets imported end in choiceChanged, while edits of
 * category or member announce just their cell.
 */
#include "import/StatementModel.h"

#include "import/ProposalLook.h"

#include <QColor>

namespace orvalo {

namespace {

// Indexed by the Column enum, so both must keep the same order and length; headerData guards the
// range with ColumnCount.
const char *const Titles[] = {"导入", "状态", "日期", "金额", "类别", "家庭成员", "摘要", "流水余额", "账上余额", "说明"};

// Lines that are to be booked, linked or decided have a tick. Lines already there or skipped have
// none, and flags and data both ask here so that the box shown and the right to click it agree.
bool choosable(const StatementEntry &e)
{
    return e.status == StatementEntry::Book || e.status == StatementEntry::Linked || e.status == StatementEntry::Ask;
}

} // namespace

void StatementModel::setPreview(StatementImport::Preview preview)
{
    beginResetModel();
    m_preview = std::move(preview);
    endResetModel();
    // Sent after the reset ends, so a listener that counts lines sees the new preview.
    Q_EMIT choiceChanged();
}

// Keeps the proposed categories as they are and clears their mark, which takes away the special
// look.
void StatementModel::acceptProposals()
{
    for (StatementEntry &e : m_preview.lines)
        e.proposed = false;
    // With no lines the last row would be -1, which gives no valid index to announce.
    if (!m_preview.lines.isEmpty())
        Q_EMIT dataChanged(index(0, Category), index(rowCount() - 1, Category));
}

// The choice is -2 for a new record, or an index into the line's candidates; -1, the undecided
// state, must not be passed because it would be used as an index. The row must exist.
void StatementModel::setChoice(int row, int choice)
{
    StatementEntry &e = m_preview.lines[row];
    e.choice = choice;
    e.reason = choice == -2 ? QStringLiteral("作为新记录导入")
                            : QStringLiteral("对应账单 %1 %2").arg(e.candidates[choice].date, e.candidates[choice].text);
    // The whole row is announced because the choice alters the status text as well as the reason.
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    Q_EMIT choiceChanged();
}

int StatementModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_preview.lines.size());
}

int StatementModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StatementModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const StatementEntry &e = m_preview.lines[index.row()];
    const bool books = e.status == StatementEntry::Book;
    if (role == Qt::CheckStateRole && index.column() == Chosen && choosable(e))
        return e.chosen ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && index.column() >= Balance && index.column() <= BookBalance)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::TextAlignmentRole && index.column() == Amount)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // A balance the book does not reach shows in red.
    if (role == Qt::ForegroundRole && index.column() == BookBalance && e.line.balance && e.bookBalance
        && *e.line.balance != *e.bookBalance)
        return QColor(0xb0, 0, 0);
    // Asked before the general role filter below, since the look answers roles such as font and
    // colour. For roles it leaves alone it gives an invalid value and the normal answer follows.
    if (index.column() == Category && books && e.proposed)
        if (const QVariant look = proposalLook(role, QStringLiteral("建议：以往同一对方记为此类别")); look.isValid())
            return look;
    // The date fills both %1 places, as arg replaces each occurrence of the lowest marker.
    if (role == Qt::ToolTipRole && index.column() == BookBalance && e.bookBalance)
        return QStringLiteral("账户在 %1 当天结束时的余额（按账上 %1 及以前的记录）").arg(e.line.date);
    // The edit role shares the display text, so an editor opens with what the cell shows.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case Status:
        switch (e.status) {
        case StatementEntry::AlreadyThere: return QStringLiteral("已导入过");
        case StatementEntry::Skip: return QStringLiteral("跳过");
        case StatementEntry::Ask:
            // An undecided line says so even when its tick is off. Once a choice is made it falls
            // through and reads like a Book or Linked line: not imported when unticked, otherwise
            // new or linked according to postsNew.
            if (e.choice == -1)
                return QStringLiteral("待选择");
            [[fallthrough]];
        default:
            if (!e.chosen)
                return QStringLiteral("不导入");
            return e.postsNew() ? QStringLiteral("导入") : QStringLiteral("对应");
        }
    case Date: return e.line.date;
    case Amount: return e.line.amount.toDisplay();
    case Category: return books ? e.category : QString();
    case Member: return books ? e.member : QString();
    case Remark: return e.remark;
    // A missing balance gives an empty cell, which keeps it apart from a balance of zero.
    case Balance: return e.line.balance ? e.line.balance->toDisplay() : QString();
    case BookBalance: return e.bookBalance ? e.bookBalance->toDisplay() : QString();
    case Reason: return e.reason;
    default: return {};
    }
}

bool StatementModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // flags gives the tick right to column Chosen and the edit right to Category and Member, so
    // other cells stop here. The role is still checked below, because this test accepts either
    // right.
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    StatementEntry &e = m_preview.lines[index.row()];
    if (index.column() == Chosen && role == Qt::CheckStateRole) {
        e.chosen = value.toInt() == Qt::Checked;
        // The status text depends on the tick, so the range runs from Chosen to Status, which are
        // neighbours in the enum.
        Q_EMIT dataChanged(this->index(index.row(), Chosen), this->index(index.row(), Status));
        Q_EMIT choiceChanged();
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    if (index.column() == Category) {
        e.category = value.toString().trimmed();
        // A category entered by hand counts as the user's own, even if the text equals the
        // proposal.
        e.proposed = false;
    } else if (index.column() == Member) {
        e.member = value.toString().trimmed();
    } else {
        return false;
    }
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags StatementModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return f;
    const StatementEntry &e = m_preview.lines[index.row()];
    if (index.column() == Chosen && choosable(e))
        return f | Qt::ItemIsUserCheckable;
    if (e.status == StatementEntry::Book && (index.column() == Category || index.column() == Member))
        return f | Qt::ItemIsEditable;
    return f;
}

QVariant StatementModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < ColumnCount ? QString::fromUtf8(Titles[section]) : QVariant();
    return section < m_preview.lines.size() ? QVariant(m_preview.lines[section].line.line) : QVariant();
}

} // namespace orvalo
