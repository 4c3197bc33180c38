/*
 * Shows a bill preview as a flat table and writes the user's ticks, edits and choices straight
 * back into it, so preview() hands out the current decisions. Beside the preview runs m_edited,
 * one bit mask per line, which setData fills and repropose consults to spare the user's own texts.
 * flags decides what may be changed and setData asks it first. Changes to what is ticked or chosen
 * also emit choiceChanged, while text edits emit only dataChanged.
 */
#include "import/BillModel.h"

#include "import/ProposalLook.h"

namespace orvalo {

namespace {

// Indexed by section in headerData, so the order must follow the Column enum.
const char *const Titles[] = {"导入", "状态", "收支", "日期", "金额", "类别", "账户", "家庭成员", "备注", "原因"};

// Category gives 1, Account 2 and Member 4. Columns before Category would make the shift negative,
// so callers pass only these three.
quint8 bit(int column)
{
    return quint8(1u << (column - BillModel::Category));
}

// The null result for other columns is what setData uses to refuse them.
QString *field(BillLine &line, int column)
{
    switch (column) {
    case BillModel::Category: return &line.category;
    case BillModel::Account: return &line.account;
    case BillModel::Member: return &line.member;
    default: return nullptr;
    }
}

} // namespace

void BillModel::setPreview(BillImport::Preview preview)
{
    beginResetModel();
    m_preview = std::move(preview);
    // Sized anew within the reset, so the masks match the new lines by index and no edit of the
    // previous preview survives.
    m_edited = QList<quint8>(m_preview.lines.size(), 0);
    endResetModel();
    Q_EMIT choiceChanged();
}

// Lets propose overwrite the line, then restores the edited fields from a copy. If only the
// account was edited (mask 2), the old account returns while category and member keep the new
// proposal.
void BillModel::repropose(const std::function<void(BillLine &)> &propose)
{
    for (qsizetype i = 0; i < m_preview.lines.size(); ++i) {
        BillLine &line = m_preview.lines[i];
        BillLine kept = line;
        propose(line);
        for (int c : {Category, Account, Member})
            if (m_edited[i] & bit(c))
                *field(line, c) = *field(kept, c);
    }
    // An empty preview would give a last row of -1, hence the check.
    if (!m_preview.lines.isEmpty())
        Q_EMIT dataChanged(index(0, Category), index(int(m_preview.lines.size()) - 1, Member));
}

void BillModel::acceptProposals()
{
    for (BillLine &line : m_preview.lines)
        line.proposed = false;
    if (!m_preview.lines.isEmpty())
        Q_EMIT dataChanged(index(0, Category), index(int(m_preview.lines.size()) - 1, Category));
}

// A choice of 0 or more indexes the line's candidates. Values such as -1 are stored too but leave
// the reason as it was. The whole row is repainted because status and reason both depend on the
// choice.
void BillModel::setChoice(int row, int choice)
{
    BillLine &line = m_preview.lines[row];
    line.choice = choice;
    if (choice == -2)
        line.reason = QStringLiteral("作为新记录导入");
    else if (choice >= 0 && choice < line.candidates.size())
        line.reason = QStringLiteral("对应银行流水 %1 %2").arg(line.candidates[choice].date, line.candidates[choice].text);
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
    Q_EMIT choiceChanged();
}

void BillModel::acceptCount()
{
    m_preview.countAccepted = true;
}

int BillModel::rowCount(const QModelIndex &parent) const
{
    // A flat table has no children, so a valid parent must report none.
    return parent.isValid() ? 0 : int(m_preview.lines.size());
}

int BillModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BillModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const BillLine &line = m_preview.lines[index.row()];
    // Linked and Ask lines can be ticked like Book lines, but only Book lines show category,
    // account and member.
    const bool books = line.status == BillLine::Book;
    const bool choosable = books || line.status == BillLine::Linked || line.status == BillLine::Ask;
    if (role == Qt::CheckStateRole && index.column() == Chosen && choosable)
        return line.chosen ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::TextAlignmentRole && index.column() == Amount)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    // A category history proposed is shown as a proposal until the user takes it.
    if (index.column() == Category && books && line.proposed)
        if (const QVariant look = proposalLook(role, QStringLiteral("建议：以往同一交易对方记为此类别")); look.isValid())
            return look;
    // Roles proposalLook leaves unanswered, the display text among them, go on from here as for
    // other lines.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case Status:
        if (line.status == BillLine::AlreadyThere)
            return QStringLiteral("已导入过");
        // An Ask line with a candidate picked reads like a linked one. With choice -1 it is still
        // waiting, and with -2 it falls through to the booking texts at the end.
        if (line.status == BillLine::Linked || (line.status == BillLine::Ask && line.choice >= 0))
            return line.chosen ? QStringLiteral("对应") : QStringLiteral("不导入");
        if (line.status == BillLine::Ask && line.choice == -1)
            return QStringLiteral("待选择");
        return line.willBook() ? QStringLiteral("导入") : choosable ? QStringLiteral("不导入") : QStringLiteral("跳过");
    case Direction: return line.kind == BillMovement::Expense || line.kind == BillMovement::Income ? line.trade.direction
                                                                                                    : BillMovement::kindText(line.kind);
    case Date: return line.trade.date;
    case Amount: return line.amount.toDisplay();
    case Category: return books && line.kind != BillMovement::Transfer ? line.category : QString();
    case Account:
        // Only the display text joins both sides; the edit role returns the source account alone.
        if (books && line.kind == BillMovement::Transfer && role == Qt::DisplayRole)
            return line.account + QStringLiteral(" → ") + line.destination;
        return books ? line.account : QString();
    case Member: return books ? line.member : QString();
    case Remark: return line.remark;
    case Reason: return line.reason;
    default: return {};
    }
}

// Goes through flags first, so a locked cell is refused here even when a caller skips the view.
bool BillModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    BillLine &line = m_preview.lines[index.row()];
    if (index.column() == Chosen && role == Qt::CheckStateRole) {
        line.chosen = value.toInt() == Qt::Checked;
        // The refunds of a trade of this bill go with it.
        for (BillLine &other : m_preview.lines)
            if (other.kind == BillMovement::Refund && other.originalLine == index.row())
                other.chosen = line.chosen;
        // Refunds may sit on other rows, so the signal spans them all, and it reaches Status
        // because that text depends on the tick.
        Q_EMIT dataChanged(this->index(0, Chosen), this->index(rowCount() - 1, Status));
        Q_EMIT choiceChanged();
        return true;
    }
    QString *text = field(line, index.column());
    if (!text || role != Qt::EditRole)
        return false;
    *text = value.toString().trimmed();
    // A category typed by the user is no longer a proposal, so it loses that look.
    if (index.column() == Category)
        line.proposed = false;
    // Marks the field as the user's, so a later repropose keeps it.
    m_edited[index.row()] |= bit(index.column());
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags BillModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return f;
    const BillLine &line = m_preview.lines[index.row()];
    if (index.column() == Chosen && (line.status == BillLine::Book || line.status == BillLine::Linked || line.status == BillLine::Ask))
        return f | Qt::ItemIsUserCheckable;
    // A transfer's sides are the mapped accounts; a refund's are its trade's.
    if (line.status != BillLine::Book || line.kind == BillMovement::Transfer || (line.kind == BillMovement::Refund && !line.originalNo.isEmpty()))
        return f;
    // Relies on Category, Account and Member being adjacent in the enum.
    if (index.column() >= Category && index.column() <= Member)
        return f | Qt::ItemIsEditable;
    return f;
}

QVariant BillModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < ColumnCount ? QString::fromUtf8(Titles[section]) : QVariant();
    // Rows are labelled with the trade's own line value, which need not equal the row position.
    return section < m_preview.lines.size() ? QVariant(m_preview.lines[section].trade.line) : QVariant();
}

} // namespace orvalo
