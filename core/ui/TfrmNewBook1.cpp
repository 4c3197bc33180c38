/*
 * Builds the dialog for a further book, in which six lists are each copied from an existing book,
 * filled with defaults or left empty. The GroupRows table drives the constructor, which makes one
 * box of radio buttons per row and appends to groups and m_captions in step, so that one index
 * serves both. Saving turns the groups into CopyOptions by position, creates the book under
 * validated() and passes its name to the open dialog.
 */
#include "core/ui/TfrmNewBook1.h"

#include "core/TfrmDM.h"
#include "core/ui/NewBookFields.h"
#include "core/ui/Messages.h"
#include "core/ui/PasswordEdit.h"
#include "core/ui/Validated.h"
#include "core/ui/TfrmOpenBook.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvalo {

namespace {

// The six lists in their order: caption, refusal field, the defaults option (if any), initially chosen.
struct GroupRow
{
    const char *caption;
    const char *key;
    const char *defaults;
    bool defaultsFirst;
};

// The order matters beyond the screen: options() hands groups[0] to groups[5] to CopyOptions by
// position. A row whose defaults text is null must have defaultsFirst false, because no defaults
// button exists to be checked.
const GroupRow GroupRows[] = {
    {"收入类别信息", "income", "默认收入类别", true},
    {"支出类别信息", "expense", "默认支出类别", true},
    {"投资类别信息", "investment", "默认投资类别", true},
    {"家庭成员信息", "family", nullptr, false},
    {"账户信息", "accounts", nullptr, false},
    {"往来人员信息", "contacts", nullptr, false},
};

} // namespace

TfrmNewBook1::TfrmNewBook1(WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("新建账簿"));
    auto *layout = new QVBoxLayout(this);
    fields = new NewBookFields(this);
    layout->addWidget(fields);
    auto *grid = new QGridLayout;
    int index = 0;
    QStringListModel *books = ctx.dm.DBComSBook(); // refilling per box would reset the boxes before it
    for (const GroupRow &row : GroupRows) {
        auto *box = new QGroupBox(QString::fromUtf8(row.caption), this);
        auto *line = new QHBoxLayout(box);
        Group g;
        g.key = QString::fromUtf8(row.key);
        g.copy = new QRadioButton(QStringLiteral("账簿名称"), box);
        g.book = new QComboBox(box);
        g.book->setModel(books);
        // setModel() selects the first row by itself; -1 undoes that, so no source book is chosen
        // until the user picks one.
        g.book->setCurrentIndex(-1);
        g.defaults = row.defaults ? new QRadioButton(QString::fromUtf8(row.defaults), box) : nullptr;
        g.empty = new QRadioButton(QStringLiteral("空"), box);
        auto *buttons = new QButtonGroup(box);
        line->addWidget(g.copy);
        line->addWidget(g.book);
        buttons->addButton(g.copy);
        if (g.defaults) {
            line->addWidget(g.defaults);
            buttons->addButton(g.defaults);
        }
        line->addWidget(g.empty);
        buttons->addButton(g.empty);
        (row.defaultsFirst ? g.defaults : g.empty)->setChecked(true);
        QRadioButton *copy = g.copy;
        // activated() fires only for a pick by the user, so setting the index in code does not
        // switch the group to copying.
        connect(g.book, &QComboBox::activated, copy, [copy] { copy->setChecked(true); });
        // Two boxes per grid row: index 3, the family members, lands in row 1, column 1.
        grid->addWidget(box, index / 2, index % 2);
        groups << g;
        m_captions << QString::fromUtf8(row.caption);
        ++index;
    }
    layout->addLayout(grid);
    saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setDefault(true);
    layout->addWidget(saveButton, 0, Qt::AlignRight);
    connect(saveButton, &QPushButton::clicked, this, &TfrmNewBook1::BitBtn1Click);
    guarded(this, [this] {
        Books known(m_ctx.dm);
        fields->refresh(known);
    });
}

TfrmNewBook1::Group &TfrmNewBook1::group(const QString &caption)
{
    // The caption must equal one in GroupRows; indexOf() gives -1 for other text, which is no
    // valid index.
    return groups[m_captions.indexOf(caption)];
}

CopyOptions TfrmNewBook1::options() const
{
    const auto choice = [](const Group &g) {
        // Copying with no book picked is passed on as FromBook with an empty name, so it stays
        // distinct from the choice of an empty list.
        if (g.copy->isChecked())
            return CopyGroup{CopyGroup::FromBook, g.book->currentIndex() >= 0 ? g.book->currentText() : QString()};
        if (g.defaults && g.defaults->isChecked())
            return CopyGroup{CopyGroup::Defaults, {}};
        return CopyGroup{CopyGroup::Empty, {}};
    };
    return {choice(groups[0]), choice(groups[1]), choice(groups[2]),
            choice(groups[3]), choice(groups[4]), choice(groups[5])};
}

void TfrmNewBook1::BitBtn1Click()
{
    QHash<QString, QWidget *> focus = fields->fieldsByName();
    // A refusal that names a list, such as "income", puts the focus on that list's book box.
    for (const Group &g : std::as_const(groups))
        focus.insert(g.key, g.book);
    const NewBookRequest request = fields->request();
    if (!validated(this, [&] { Books(m_ctx.dm).createBook(request, options()); }, focus))
        return;
    TfrmOpenBook open(m_ctx, this);
    open.choose(request.name);
    open.exec();
    accept();
}

} // namespace orvalo
