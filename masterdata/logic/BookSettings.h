#pragma once

#include "core/RunTimeValues.h"

#include <optional>

namespace orvalo {

class TfrmDM;

// The open book's sort orders (SBook) and default items (SMRX).
namespace BookSettings {

struct SortOrders
{
    int listOrder = 5;  // thePX
    int entryOrder = 3; // theJZPX
};

SortOrders sortOrders(TfrmDM &dm);
// Stored only: the run-time values keep the orders read when the book was opened.
void saveSortOrders(TfrmDM &dm, SortOrders orders);

// The book's one SMRX row, or nothing when it has none or several.
std::optional<DefaultItems> defaultItems(TfrmDM &dm);
// Writes the row (adding it when missing) and replaces DefaultItems at once.
void saveDefaultItems(TfrmDM &dm, const DefaultItems &items);

} // namespace BookSettings
} // namespace orvalo
