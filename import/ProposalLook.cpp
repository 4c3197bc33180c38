/*
 * Gives proposals their font, colour and tooltip; other roles get an invalid QVariant, so the
 * caller supplies its own data.
 */
#include "import/ProposalLook.h"

#include <QColor>
#include <QFont>

namespace orvalo {

QVariant proposalLook(int role, const QString &tip)
{
    switch (role) {
    case Qt::FontRole: {
        QFont italic;
        italic.setItalic(true);
        return italic;
    }
    case Qt::ForegroundRole: return QColor(Qt::darkBlue);
    case Qt::ToolTipRole: return tip;
    default: return {};
    }
}

} // namespace orvalo
