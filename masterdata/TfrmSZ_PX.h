#pragma once

#include <QDialog>

class QButtonGroup;

namespace orvalo {

struct WindowContext;

// The book's two sort orders; saved, they take effect when the program starts again.
class TfrmSZ_PX : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSZ_PX(WindowContext &ctx, QWidget *parent = nullptr);
    QButtonGroup *listGroup() const { return m_list; }
    QButtonGroup *entryGroup() const { return m_entry; }
    void save();

private:
    WindowContext &m_ctx;
    QButtonGroup *m_list, *m_entry;
};

} // namespace orvalo
