/*
 * Out-of-line constructor and destructor of the sheet's page base class.
 */
#include "ui/shell/sheet_page.h"

namespace velloran::ui {

SheetPage::SheetPage(QWidget* parent) : QWidget(parent) {}
SheetPage::~SheetPage() = default;

}  // namespace velloran::ui
