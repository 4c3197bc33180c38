/*
 * Replays the journaled changes of a book's settings: each handler reads its arguments from the
 * replay context by key and passes them, as one struct, to the matching BookSettings save together
 * with the context's data module.
 */
#include "masterdata/logic/BookSettingsOps.h"

#include "masterdata/logic/BookSettings.h"
#include "sync/journal/ReplayContext.h"

namespace orvalo {

void BookSettingsOps::applySortOrders(sync::ReplayContext &op)
{
    // The explicit casts matter inside braces, where an implicit narrowing to int would not
    // compile.
    BookSettings::saveSortOrders(op.dm(), {.listOrder = int(op.integer("list")), .entryOrder = int(op.integer("entry"))});
}

void BookSettingsOps::applyDefaultItems(sync::ReplayContext &op)
{
    // Designated initialisers must follow the declaration order of the struct's fields. The quoted
    // keys are what is looked up in the op, so renaming a field does not by itself call for
    // renaming its key.
    BookSettings::saveDefaultItems(op.dm(), {.FName = op.name("FName"),
                                             .AName = op.name("AName"),
                                             .IName = op.name("IName"),
                                             .OName = op.name("OName"),
                                             .TName = op.name("TName"),
                                             .PName = op.name("PName"),
                                             .D_I = op.flag("D_I"),
                                             .D_O = op.flag("D_O"),
                                             .D_C = op.flag("D_C"),
                                             .D_B = op.flag("D_B"),
                                             .D_D = op.flag("D_D"),
                                             .D_T = op.flag("D_T"),
                                             .TX_M = op.flag("TX_M"),
                                             .TX_T = op.flag("TX_T")});
}

} // namespace orvalo
