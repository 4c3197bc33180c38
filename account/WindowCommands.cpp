#include "account/WindowCommands.h"

#include "account/DashboardView.h"
#include "account/TfrmMain.h"
#include "core/Books.h"
#include "core/ui/Messages.h"
#include "core/ui/TfrmB_Manage.h"
#include "core/ui/TfrmBackup.h"
#include "core/ui/TfrmChangePass.h"
#include "core/ui/TfrmNewBook.h"
#include "core/ui/TfrmNewBook1.h"
#include "core/ui/TfrmOpenBook.h"
#include "debts/TfrmBorrow.h"
#include "debts/TfrmDebt.h"
#include "debts/TfrmTZ.h"
#include "entries/TfrmChangeT.h"
#include "entries/TfrmInTable.h"
#include "entries/TfrmOutTable.h"
#include "import/TfrmD_A.h"
#include "import/TfrmD_B.h"
#include "import/TfrmD_D.h"
#include "import/TfrmD_In.h"
#include "import/TfrmD_Out.h"
#include "import/TfrmD_T.h"
#include "import/TfrmBillImport.h"
#include "import/TfrmStatementImport.h"
#include "masterdata/TfrmA_Manage.h"
#include "masterdata/TfrmFamily.h"
#include "masterdata/TfrmIn_Manage.h"
#include "masterdata/TfrmMRX.h"
#include "masterdata/TfrmOut_Manage.h"
#include "masterdata/TfrmP_Manage.h"
#include "masterdata/TfrmSZ_PX.h"
#include "masterdata/TfrmT_Manage.h"
#include "plans/TfrmPlan_EX.h"
#include "plans/TfrmPlan_New.h"
#include "plans/TfrmPlan_Now.h"
#include "plans/TfrmPlan_V.h"
#include "plans/TfrmSound.h"
#include "reports/CrossTabCommand.h"
#include "reports/TfrmA_Q.h"
#include "reports/TfrmBR_Q.h"
#include "reports/TfrmDR_Q.h"
#include "reports/TfrmE_I.h"
#include "reports/TfrmE_O.h"
#include "reports/TfrmP_A.h"
#include "reports/TfrmP_B.h"
#include "reports/TfrmP_D.h"
#include "reports/TfrmP_In.h"
#include "reports/TfrmP_Out.h"
#include "reports/TfrmPage1.h"
#include "reports/TfrmPage2.h"
#include "reports/TfrmPage3.h"
#include "reports/TfrmSZ_M.h"
#include "reports/TfrmSZ_Y.h"
#include "reports/TfrmTR_Q.h"
#include "reports/TfrmTZ_Qu.h"
#include "plans/TfrmUWarn.h"
#include "reports/logic/CrossTabReport.h"

namespace orvalo {

namespace {

template <typename Dialog>
void runModal(TfrmMain &main, WindowContext &ctx)
{
    Dialog dialog(ctx, &main);
    dialog.exec();
}

} // namespace

// The first-book wizard on an empty database, otherwise the given dialog.
template <typename Otherwise>
void firstBookOr(TfrmMain &main)
{
    if (Books(main.context().dm).count() == 0)
        runModal<TfrmNewBook>(main, main.context());
    else
        runModal<Otherwise>(main, main.context());
}

void openBookDialogAtStart(TfrmMain &main)
{
    firstBookOr<TfrmOpenBook>(main);
}

void bindWindowCommands(TfrmMain &main)
{
    WindowContext &ctx = main.context();
    // Books and passwords, backup and restore.
    main.bind(QStringLiteral("新建账簿 &N"), [&main] { firstBookOr<TfrmNewBook1>(main); });
    main.bind(QStringLiteral("打开账簿 &O"), [&main, &ctx] { runModal<TfrmOpenBook>(main, ctx); });
    main.bind(QStringLiteral("账簿管理 &B"), [&ctx] { ctx.showChild(new TfrmB_Manage(ctx)); });
    main.bind(QStringLiteral("修改密码 &S"), [&main, &ctx] { runModal<TfrmChangePass>(main, ctx); });
    main.bind(QStringLiteral("备份数据 &D"), [&main, &ctx] { runModal<TfrmBackup>(main, ctx); });
    main.bind(QStringLiteral("数据恢复 &R"), [&main, &ctx] { runModal<TfrmRecover>(main, ctx); });

    // Master data and settings.
    main.bind(QStringLiteral("家庭成员 &F"), [&ctx] { ctx.showChild(new TfrmFamily(ctx)); });
    main.bind(QStringLiteral("账户管理 &A"), [&ctx] { ctx.showChild(new TfrmA_Manage(ctx)); });
    main.bind(QStringLiteral("往来人员 &P"), [&ctx] { ctx.showChild(new TfrmP_Manage(ctx)); });
    main.bind(QStringLiteral("收入类别 &I"), [&ctx] { ctx.showChild(new TfrmIn_Manage(ctx)); });
    main.bind(QStringLiteral("支出类别 &O"), [&ctx] { ctx.showChild(new TfrmOut_Manage(ctx)); });
    main.bind(QStringLiteral("投资分类 &T"), [&ctx] { ctx.showChild(new TfrmT_Manage(ctx)); });
    main.bind(QStringLiteral("排序设置 &X"), [&main, &ctx] { TfrmSZ_PX(ctx, &main).exec(); });
    main.bind(QStringLiteral("默认项设置 &M"), [&main, &ctx] { TfrmMRX(ctx, &main).exec(); });

    // Everyday entries.
    auto entries = [&main, &ctx](const QString &caption, std::function<QWidget *()> create) {
        main.bind(caption, [&main, &ctx, create] {
            if (main.myCheckF() || main.myCheckA())
                return;
            ctx.showChild(create());
        });
    };
    entries(QStringLiteral("收入 &I"), [&ctx] { return new TfrmInTable(ctx); });
    entries(QStringLiteral("支出 &O"), [&ctx] { return new TfrmOutTable(ctx); });
    entries(QStringLiteral("账户转账 &A"), [&ctx] { return new TfrmChangeT(ctx); });
    entries(QStringLiteral("债务 &B"), [&ctx] { return new TfrmBorrow(ctx); });
    entries(QStringLiteral("债权 &D"), [&ctx] { return new TfrmDebt(ctx); });
    entries(QStringLiteral("投资 &T"), [&ctx] { return new TfrmTZ(ctx); });

    // Imports.
    main.bind(QStringLiteral("收入导入 &I"), [&main, &ctx] { runModal<TfrmD_In>(main, ctx); });
    main.bind(QStringLiteral("支出导入 &O"), [&main, &ctx] { runModal<TfrmD_Out>(main, ctx); });
    main.bind(QStringLiteral("账户转账导入 &A"), [&main, &ctx] { runModal<TfrmD_A>(main, ctx); });
    main.bind(QStringLiteral("债务导入 &B"), [&main, &ctx] { runModal<TfrmD_B>(main, ctx); });
    main.bind(QStringLiteral("债权导入 &D"), [&main, &ctx] { runModal<TfrmD_D>(main, ctx); });
    main.bind(QStringLiteral("投资导入 &T"), [&main, &ctx] { runModal<TfrmD_T>(main, ctx); });
    main.bind(QStringLiteral("账单导入 &Z"), [&main, &ctx] { runModal<TfrmBillImport>(main, ctx); });
    main.bind(QStringLiteral("银行流水导入 &Y"), [&main, &ctx] { runModal<TfrmStatementImport>(main, ctx); });

    // Reports.
    main.bind(QStringLiteral("资金流动日志 &L"), [&ctx] { ctx.showChild(new TfrmPage3(ctx)); });
    main.bind(QStringLiteral("收入查询 &I"), [&ctx] { ctx.showChild(new TfrmP_In(ctx)); });
    main.bind(QStringLiteral("支出查询 &O"), [&ctx] { ctx.showChild(new TfrmP_Out(ctx)); });
    main.bind(QStringLiteral("转账查询 &A"), [&ctx] { ctx.showChild(new TfrmP_A(ctx)); });
    main.bind(QStringLiteral("债务查询 &B"), [&ctx] { ctx.showChild(new TfrmP_B(ctx)); });
    main.bind(QStringLiteral("债权查询 &D"), [&ctx] { ctx.showChild(new TfrmP_D(ctx)); });
    main.bind(QStringLiteral("投资查询 &T"), [&ctx] { ctx.showChild(new TfrmTZ_Qu(ctx)); });
    main.bind(QStringLiteral("还债记录查询 &H"), [&ctx] { ctx.showChild(new TfrmBR_Q(ctx)); });
    main.bind(QStringLiteral("收债记录查询 &S"), [&ctx] { ctx.showChild(new TfrmDR_Q(ctx)); });
    main.bind(QStringLiteral("收益记录查询 &Y"), [&ctx] { ctx.showChild(new TfrmTR_Q(ctx)); });
    main.bind(QStringLiteral("账户查询 &X"), [&ctx] { ctx.showChild(new TfrmA_Q(ctx)); });
    main.bind(QStringLiteral("收支报表 &F ▸ 月报表 &M"), [&ctx] { ctx.showChild(new TfrmSZ_M(ctx)); });
    main.bind(QStringLiteral("收支报表 &F ▸ 年报表 &Y"), [&ctx] { ctx.showChild(new TfrmSZ_Y(ctx)); });
    for (const CrossTabKind &kind : CrossTabKind::all())
        main.bind(kind.menu + QStringLiteral(" ▸ ") + kind.command, [&main, &ctx, &kind] { mySumReport(ctx, &main, kind); });
    main.bind(QStringLiteral("收支统计表 &R"), [&ctx] { ctx.showChild(new TfrmPage1(ctx)); });
    main.bind(QStringLiteral("债务债权统计表 &Z"), [&ctx] { ctx.showChild(new TfrmPage2(ctx)); });
    main.bind(QStringLiteral("收支分析 &E ▸ 收入分析 &I"), [&ctx] { ctx.showChild(new TfrmE_I(ctx)); });
    main.bind(QStringLiteral("收支分析 &E ▸ 支出分析 &Q"), [&ctx] { ctx.showChild(new TfrmE_O(ctx)); });

    // Plans and reminders.
    main.bind(QStringLiteral("新建计划 &N"), [&main, &ctx] {
        if (main.myCheckF() || main.myCheckA())
            return;
        runModal<TfrmPlan_New>(main, ctx);
    });
    main.bind(QStringLiteral("查看计划 &V"), [&ctx] { ctx.showChild(new TfrmPlan_V(ctx)); });
    main.bind(QStringLiteral("执行计划 &M"), [&ctx] { ctx.showChild(new TfrmPlan_EX(ctx)); });
    main.bind(QStringLiteral("今日计划 &D"), [&main, &ctx] { runModal<TfrmPlan_Now>(main, ctx); });
    main.bind(QStringLiteral("提醒设置 &W"), [&ctx] { ctx.showChild(new TfrmUWarn(ctx)); });
    main.bind(QStringLiteral("提醒声音设置 &S"), [&main, &ctx] { runModal<TfrmSound>(main, ctx); });
}

void bindDashboardPictures(TfrmMain &main)
{
    WindowContext &ctx = main.context();
    // The debt, credit and investment pictures run their query commands; an account kind's picture
    // opens the account query on that kind, when a book is open.
    static const QHash<QString, QString> queries = {
        {QStringLiteral("债务________________________"), QStringLiteral("债务查询 &B")},
        {QStringLiteral("债权________________________"), QStringLiteral("债权查询 &D")},
        {QStringLiteral("投资________________________"), QStringLiteral("投资查询 &T")},
    };
    static const QHash<QString, QString> accountKinds = {
        {QStringLiteral("现金________________________"), QStringLiteral("现金")},
        {QStringLiteral("银行卡______________________"), QStringLiteral("银行卡")},
        {QStringLiteral("电子账户____________________"), QStringLiteral("电子账户")},
        {QStringLiteral("其它________________________"), QStringLiteral("其它")},
        {QStringLiteral("信用卡______________________"), QStringLiteral("信用卡")},
    };
    for (auto it = queries.cbegin(); it != queries.cend(); ++it)
        main.dashboard()->setPictureEnabled(it.key(), main.command(it.value())->isEnabled());
    for (auto it = accountKinds.cbegin(); it != accountKinds.cend(); ++it)
        main.dashboard()->setPictureEnabled(it.key(), true);
    QObject::connect(main.dashboard(), &DashboardView::pictureClicked, &main, [&main, &ctx](const QString &caption) {
        if (ctx.values.CurrentBook.isEmpty())
            return;
        if (accountKinds.contains(caption)) {
            guarded(&main, [&] { ctx.showChild(new TfrmA_Q(ctx, accountKinds.value(caption))); });
        } else if (QAction *action = main.command(queries.value(caption)); action && action->isEnabled()) {
            action->trigger();
        }
    });
}

} // namespace orvalo
