// The System, File Types and Internet Radio List pages as the main sheet
// builds them: each over the running program's core, and the radio page tied
// to the sheet's radio refresh and to the links dropped on the drop window.
#pragma once

#include "ui/shell/sheet_pages.h"

namespace velloran::ui {

SheetPage* createSystemPage(const PageContext& context);
SheetPage* createFileTypesPage(const PageContext& context);
SheetPage* createRadioPage(const PageContext& context);

}  // namespace velloran::ui
