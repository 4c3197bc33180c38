#pragma once

#include <QWidget>

namespace orvalo {

class FamilyPanel;
class ListFrame;
struct WindowContext;

// The family members of the open book.
class TfrmFamily : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmFamily(WindowContext &ctx, QWidget *parent = nullptr);
    ListFrame *frame() const { return m_frame; }
    FamilyPanel *panel() const { return m_panel; }
    void Ref();

private:
    WindowContext &m_ctx;
    FamilyPanel *m_panel;
    ListFrame *m_frame;
};

} // namespace orvalo
