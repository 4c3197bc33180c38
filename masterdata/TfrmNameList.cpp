/*
 * Provides one list window for several kinds of named rows; the NameList it receives supplies the
 * table, name column, captions and sorting. The name and remark fields follow the current row in
 * Browse and belong to the user in New and Modify. NameListEditor does the creating, modifying and
 * deleting, while the popup items change state, 拼音码 and use count on the row directly. After a
 * change made here the list is read again through the frame.
 */
#include "masterdata/TfrmNameList.h"

#include "core/TfrmDM.h"
#include "core/ui/ListFrame.h"
#include "core/ui/PagedTableModel.h"
#include "core/ui/Validated.h"
#include "core/ui/WindowContext.h"
#include "masterdata/TfrmJZCS.h"
#include "masterdata/TfrmPY.h"
#include "masterdata/logic/MasterListQueries.h"
#include "masterdata/logic/MasterRows.h"
#include "masterdata/logic/NameListEditor.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

TfrmNameList::TfrmNameList(WindowContext &ctx, const NameList &list, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_list(list)
{
    setWindowTitle(QString::fromUtf8(list.caption));
    // The panel and its fields are built before the frame, which takes the panel as an argument.
    m_panel = new QGroupBox(QString::fromUtf8(list.groupCaption), this);
    m_name = new QLineEdit(m_panel);
    m_name->setMaxLength(20);
    m_remark = new QLineEdit(m_panel);
    auto *form = new QFormLayout(m_panel);
    form->addRow(list.label(), m_name);
    form->addRow(QStringLiteral("备        注："), m_remark);
    auto *model = new PagedTableModel(ctx.dm.db(), MasterListQueries::nameList(ctx.dm, list), this);
    m_frame = new ListFrame(model, m_panel,
                            {QStringLiteral("新增（&N）"), QStringLiteral("修改（&E）"), QStringLiteral("保存（&S）"),
                             QStringLiteral("保存（&S）"), QStringLiteral("取消（&C）"), QStringLiteral("删除（&D）"),
                             QStringLiteral("退出（&X）")},
                            this);
    m_frame->setTitleSorting(list.sortsByTitle);
    connect(m_frame, &ListFrame::currentRowChanged, this, &TfrmNameList::showRow);
    connect(m_frame->button(ListFrame::Add), &QPushButton::clicked, this, &TfrmNameList::startNew);
    connect(m_frame->button(ListFrame::Modify), &QPushButton::clicked, this, &TfrmNameList::startModify);
    // Both save buttons lead to the same method, which tells the cases apart by the frame's mode.
    connect(m_frame->button(ListFrame::SaveNew), &QPushButton::clicked, this, &TfrmNameList::save);
    connect(m_frame->button(ListFrame::SaveModify), &QPushButton::clicked, this, &TfrmNameList::save);
    connect(m_frame->button(ListFrame::Cancel), &QPushButton::clicked, this, &TfrmNameList::backToBrowse);
    connect(m_frame->button(ListFrame::Remove), &QPushButton::clicked, this, &TfrmNameList::remove);
    connect(m_frame->button(ListFrame::Close), &QPushButton::clicked, this, &QWidget::close);
    addPopupItems();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_frame);
    // Called last, once the fields and the frame both exist, to show the row the list starts on.
    showRow();
}

void TfrmNameList::addPopupItems()
{
    // Held as a local so that the lambdas can copy it; they run long after this method has
    // returned.
    const QString table = QLatin1String(m_list.table);
    // The init-capture copies enabled, as C++17 does not let a lambda capture a structured binding
    // by name.
    for (const auto &[caption, enabled] : {std::pair{"启用 &S", true}, {"停用 &E", false}})
        m_frame->addPopupItem(QString::fromUtf8(caption), [this, table, enabled = enabled] {
            // The row is looked up when the item is chosen, not when the menu is built, and the
            // list reloads only if the change succeeded.
            if (validated(this, [&] { MasterRows::setState(m_ctx.dm, table, m_frame->currentId(), enabled); }))
                Ref();
        });
    const QString nameColumn = QLatin1String(m_list.nameColumn);
    m_frame->addPopupItem(QStringLiteral("修改拼音码 &P"), [this, table, nameColumn] {
        TfrmPY(m_ctx.dm, table, m_frame->currentId(), m_frame->text(QStringLiteral("thePY")),
               m_frame->text(nameColumn) + QStringLiteral(" 拼音码 修改"), [this] { Ref(); }, this)
            .exec();
    });
    m_frame->addPopupItem(QStringLiteral("修改记账次数 &A"), [this, table, nameColumn] {
        // The count is read back from the displayed text; toLongLong gives 0 if that text is not a
        // number.
        TfrmJZCS(m_ctx.dm, table, m_frame->currentId(), m_frame->text(QStringLiteral("theCount")).toLongLong(),
                 m_frame->text(nameColumn) + QStringLiteral(" 的记账次数"), [this] { Ref(); }, this)
            .exec();
    });
}

void TfrmNameList::Ref()
{
    m_frame->reload();
}

void TfrmNameList::showRow()
{
    // Keeps a row change from overwriting what the user is typing in New or Modify.
    if (m_frame->mode() != ListFrame::Mode::Browse)
        return;
    m_name->setText(m_frame->text(QLatin1String(m_list.nameColumn)));
    m_remark->setText(m_frame->text(QStringLiteral("Remark")));
}

void TfrmNameList::startNew()
{
    // Set before the fields are cleared, so that showRow no longer writes to them.
    m_frame->setMode(ListFrame::Mode::New);
    m_name->clear();
    m_remark->clear();
    m_name->setFocus();
}

void TfrmNameList::startModify()
{
    if (!m_frame->hasRow())
        return;
    // The fields are not filled here: showRow already put the current row's values there while the
    // frame was in Browse.
    m_frame->setMode(ListFrame::Mode::Modify);
    m_name->setFocus();
}

void TfrmNameList::save()
{
    // Mode and id are read before the frame changes. For a new row the id is 0 until create
    // returns the real one.
    const bool isNew = m_frame->mode() == ListFrame::Mode::New;
    qint64 id = isNew ? 0 : m_frame->currentId();
    const QString name = m_name->text().trimmed();
    // On failure the method returns with the mode unchanged, so the input stays and the user can
    // correct it.
    const bool ok = validated(this, [&] {
        NameListEditor editor(m_ctx.dm, m_list);
        if (isNew)
            id = editor.create(name, m_remark->text());
        else
            editor.modify(id, name, m_remark->text());
    }, {{QLatin1String(m_list.nameColumn), m_name}});
    if (!ok)
        return;
    // Comes before the reload, since showRow skips its work in the other modes.
    m_frame->setMode(ListFrame::Mode::Browse);
    // Read again in every case, so the grid never shows a name the book no longer has.
    m_frame->reload(id);
}

void TfrmNameList::backToBrowse()
{
    // Handles the cancel button. With the mode reset first, showRow replaces the abandoned input
    // with the current row's values.
    m_frame->setMode(ListFrame::Mode::Browse);
    showRow();
}

void TfrmNameList::remove()
{
    // The frame passes in the id of its current row; the editor is created just for this one call.
    m_frame->removeCurrent([this](qint64 id) { NameListEditor(m_ctx.dm, m_list).remove(id); });
}

} // namespace orvalo
