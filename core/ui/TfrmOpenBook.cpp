/*
 * Shows the dialog that picks a book, checks its password and updates the main window. On the
 * first show, FormShow() fills in the remembered book and password, then lets a book given through
 * choose() override them. Opening runs under validated(); success sets the caption, menus and sums
 * before the dialog closes, while a refusal keeps it open for another try. The book box and the
 * password must stay in step, so each path that switches to another book also clears the password.
 */
#include "core/ui/TfrmOpenBook.h"

#include "BuildSettings.h"
#include "core/Books.h"
#include "core/TfrmDM.h"
#include "core/ui/Messages.h"
#include "core/ui/PasswordEdit.h"
#include "core/ui/Validated.h"
#include "sync/ui/TfrmSyncJoin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

namespace orvalo {

namespace {

// Shown in place of the maker's online start page: the program works without a network.
QString startPageHtml()
{
    // Escaped because it goes into the link's href attribute. The path follows %1 directly, so the
    // address has to bring its own trailing slash.
    const QString site = QString::fromUtf8(build::WebSite).toHtmlEscaped();
    return QStringLiteral("<h2>Orvalo记账软件</h2>"
                          "<p>家庭理财，从记账开始：收入、支出、转账、债务、债权、投资，一目了然。</p>"
                          "<p>请选择账簿并输入密码，单击“打开”。</p>"
                          "<p><a href=\"%1qvx/\">访问 Orvalo 网站</a></p>")
        .arg(site);
}

} // namespace

TfrmOpenBook::TfrmOpenBook(WindowContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(QStringLiteral("打开账簿"));
    auto *layout = new QVBoxLayout(this);
    startPage = new QTextBrowser(this);
    startPage->setOpenExternalLinks(true);
    startPage->setHtml(startPageHtml());
    startPage->setMinimumHeight(160);
    // Read, or clicked, but out of the keys' way: Enter on its link would open the web site.
    startPage->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(startPage);

    auto *group = new QGroupBox(QStringLiteral("软件登录"), this);
    auto *grid = new QGridLayout(group);
    bookBox = new QComboBox(group);
    bookBox->setModel(ctx.dm.DBComSBook());
    // Undoes the first-row selection made by setModel(); FormShow() takes an index below 0 to mean
    // that no book is chosen.
    bookBox->setCurrentIndex(-1);
    password = new QLineEdit(group);
    makePasswordEdit(password);
    rememberBook = new QCheckBox(QStringLiteral("记住账簿"), group);
    rememberPassword = new QCheckBox(QStringLiteral("记住密码"), group);
    grid->addWidget(new QLabel(QStringLiteral("账簿名称："), group), 0, 0);
    grid->addWidget(bookBox, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("密        码："), group), 1, 0);
    grid->addWidget(password, 1, 1);
    grid->addWidget(rememberBook, 2, 0);
    grid->addWidget(rememberPassword, 2, 1);
    layout->addWidget(group);

    auto *buttons = new QHBoxLayout;
    openButton = new QPushButton(QStringLiteral("打开"), this);
    openButton->setDefault(true);
    quitButton = new QPushButton(QStringLiteral("退出"), this);
    joinButton = new QPushButton(QStringLiteral("加入家庭账簿…"), this);
    buttons->addWidget(joinButton);
    buttons->addStretch();
    buttons->addWidget(openButton);
    buttons->addWidget(quitButton);
    layout->addLayout(buttons);

    // Tabbing follows this list, not the layout: the join button stands leftmost in its row but
    // comes last here.
    const QList<QWidget *> order{bookBox, password, rememberBook, rememberPassword, openButton, quitButton, joinButton};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Fires only when the user picks a book, so a password typed for the previous one is dropped.
    // Code that calls setCurrentIndex() does not trigger it and has to clear the password itself.
    connect(bookBox, &QComboBox::activated, this, [this] {
        password->clear();
        password->setFocus();
    });
    connect(rememberPassword, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            rememberBook->setChecked(true);
    });
    connect(openButton, &QPushButton::clicked, this, &TfrmOpenBook::BitBtn1Click);
    connect(quitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(joinButton, &QPushButton::clicked, this, &TfrmOpenBook::joinHousehold);
}

void TfrmOpenBook::joinHousehold()
{
    TfrmSyncJoin join(m_ctx, this);
    join.exec();
    // Nothing was joined: the chosen book and the typed password stay as they were.
    if (join.joinedBook().isEmpty())
        return;
    // The household's book is here now: open it with its own password.
    bookBox->setCurrentIndex(bookBox->findText(join.joinedBook()));
    password->clear();
    // The tick may have come from the password remembered for another book, so the user has to ask
    // for it again.
    rememberPassword->setChecked(false);
    password->setFocus();
}

// A dialog can receive several show events, for instance when shown again after being hidden.
// m_shown lets only the first one fill the fields, so later ones do not overwrite what the user
// entered.
void TfrmOpenBook::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// The remembered values go in first and the chosen book second, so choose() only has an effect
// before the first show.
void TfrmOpenBook::FormShow()
{
    guarded(this, [this] {
        const auto remembered = Books(m_ctx.dm).remembered();
        if (!remembered)
            return;
        // findText() gives -1 for a book that is not in the list, which leaves the box without a
        // selection.
        bookBox->setCurrentIndex(bookBox->findText(remembered->book));
        rememberBook->setChecked(true);
        if (remembered->password) {
            password->setText(*remembered->password);
            rememberPassword->setChecked(true);
        }
    });
    // With A and its password remembered and B chosen, the box moves to B, and the password and
    // its tick are cleared. With A chosen as well, the last condition fails and the remembered
    // password stays usable.
    if (!m_chosen.isEmpty() && bookBox->findText(m_chosen) >= 0 && bookBox->currentText() != m_chosen) {
        bookBox->setCurrentIndex(bookBox->findText(m_chosen));
        // The remembered password is another book's.
        password->clear();
        rememberPassword->setChecked(false);
    }
    // The focus goes to the first thing still needed: the book if none is selected, the open
    // button if a password was remembered, otherwise the password.
    QWidget *focus = bookBox->currentIndex() < 0 ? static_cast<QWidget *>(bookBox)
                     : rememberPassword->isChecked() ? static_cast<QWidget *>(openButton)
                                                     : static_cast<QWidget *>(password);
    focus->setFocus();
    // Again after the dialog has taken its first focus.
    QTimer::singleShot(0, focus, [focus] { focus->setFocus(); });
}

void TfrmOpenBook::BitBtn1Click()
{
    const QString book = bookBox->currentIndex() >= 0 ? bookBox->currentText() : QString();
    const bool opened = validated(
        this,
        [&] { Books(m_ctx.dm).open(book, password->text(), rememberBook->isChecked(), rememberPassword->isChecked()); },
        {{QStringLiteral("book"), bookBox}, {QStringLiteral("password"), password}});
    if (!opened) {
        // The next try types over the refused password instead of after it.
        password->selectAll();
        // A failed check leaves no book open: nothing may be written to a book nobody opened.
        if (!m_ctx.values.hasBook()) {
            // Reached only when no book is open; if one still is, its menus and sums are left in
            // place.
            m_ctx.myShow(false);
            m_ctx.mySum();
        }
        return;
    }
    m_ctx.setCaption(book);
    m_ctx.myShow(true);
    m_ctx.mySum();
    accept();
}

} // namespace orvalo
