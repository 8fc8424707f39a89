// The `subfolderisempty` table is the one table the control panel creates
// itself; its definition text is fixed and checked at every page start.
#pragma once

#include <string>

namespace velloran::catalogue::db {

// The exact CREATE text (twelve TABs and one space before each column).
std::string subfolderIsEmptyCreateText();

// Makes sure the working copy's `subfolderisempty` exists and is current: 1
// when it was there with the exact definition (letter case aside) and keeps
// its rows; 0 when it was missing or defined otherwise and has been created
// empty (the caller answers with a full rescan). 0 as well when the working
// copy cannot be opened.
int ensureSubfolderIsEmpty();

}  // namespace velloran::catalogue::db
