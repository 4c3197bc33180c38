#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orvalo {

class ListFrame;
struct WindowContext;

// "到今天未执行的计划": the plans due up to today, newest first; "执行" executes them all.
class TfrmPlan_Now : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPlan_Now(WindowContext &ctx, QWidget *parent = nullptr);

    void BitBtn1Click(); // 执行

    ListFrame *frame() const { return m_frame; }
    QLabel *countLabel() const { return m_count; }
    QLabel *sumLabel() const { return m_sum; }
    QProgressBar *progressBar() const { return m_progress; }
    QPushButton *executeButton() const { return m_execute; }

protected:
    void done(int result) override;

private:
    WindowContext &m_ctx;
    ListFrame *m_frame;
    QLabel *m_count, *m_sum;
    QProgressBar *m_progress;
    QPushButton *m_execute;
};

} // namespace orvalo
