#pragma once

#include "core/ui/WindowContext.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace orvalo {

// Renames a book; the program ends afterwards so that the next start opens it afresh.
class TfrmB_M : public QDialog
{
    Q_OBJECT
public:
    TfrmB_M(WindowContext &ctx, const QString &oldName, QWidget *parent = nullptr);

    QLineEdit *name = nullptr;
    QPushButton *modifyButton = nullptr;
    void BitBtn1Click();

private:
    WindowContext &m_ctx;
    QString m_oldName;
};

} // namespace orvalo
