#include "account/WindowCommands.h"

#include "account/TfrmMain.h"
#include "masterdata/TfrmA_Manage.h"
#include "masterdata/TfrmFamily.h"
#include "masterdata/TfrmIn_Manage.h"
#include "masterdata/TfrmMRX.h"
#include "masterdata/TfrmOut_Manage.h"
#include "masterdata/TfrmP_Manage.h"
#include "masterdata/TfrmSZ_PX.h"
#include "masterdata/TfrmT_Manage.h"

namespace orvalo {

void bindWindowCommands(TfrmMain &main)
{
    [[maybe_unused]] WindowContext &ctx = main.context();
    // Books and passwords, backup and restore.

    // Master data and settings.
    main.bind(QStringLiteral("家庭成员 &F"), [&ctx] { ctx.showChild(new TfrmFamily(ctx)); });
    main.bind(QStringLiteral("账户管理 &A"), [&ctx] { ctx.showChild(new TfrmA_Manage(ctx)); });
    main.bind(QStringLiteral("往来人员 &P"), [&ctx] { ctx.showChild(new TfrmP_Manage(ctx)); });
    main.bind(QStringLiteral("收入类别 &I"), [&ctx] { ctx.showChild(new TfrmIn_Manage(ctx)); });
    main.bind(QStringLiteral("支出类别 &O"), [&ctx] { ctx.showChild(new TfrmOut_Manage(ctx)); });
    main.bind(QStringLiteral("投资分类 &T"), [&ctx] { ctx.showChild(new TfrmT_Manage(ctx)); });
    main.bind(QStringLiteral("排序设置 &X"), [&main, &ctx] { TfrmSZ_PX(ctx, &main).exec(); });
    main.bind(QStringLiteral("默认项设置 &M"), [&main, &ctx] { TfrmMRX(ctx, &main).exec(); });
}

} // namespace orvalo
