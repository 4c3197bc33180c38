/*
 * Builds a small dialog in its constructor: a box of fixed lines, the version and web site taken
 * from the build settings, and a button that closes it through accept.
 */
#include "account/TfrmAbout.h"

#include "BuildSettings.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvalo {

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于..."));
    auto *layout = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("软件信息"), this);
    auto *info = new QVBoxLayout(group);
    info->addWidget(new QLabel(QStringLiteral("产品名称：Orvalo记账软件"), group));
    info->addWidget(new QLabel(QStringLiteral("产品版本：") + QString::fromUtf8(build::ProgramVersion), group));
    info->addWidget(new QLabel(QStringLiteral("HalvorySoft"), group));
    const QString site = QString::fromUtf8(build::WebSite);
    // Both %1 marks receive the same text, because arg replaces each occurrence of the lowest
    // mark; escaping keeps an & in the address from being read as markup.
    auto *link = new QLabel(QStringLiteral("Halvory网站：<a href=\"%1\">%1</a>").arg(site.toHtmlEscaped()), group);
    link->setObjectName(QStringLiteral("siteLink"));
    link->setTextFormat(Qt::RichText);
    link->setOpenExternalLinks(true);
    info->addWidget(link);
    layout->addWidget(group);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
}

} // namespace orvalo
