// Fills a QMenu from the model's items: texts, check marks, grey items and
// the default item (shown bold). Each item's command goes to `onCommand`.
#pragma once

#include <QMenu>
#include <functional>
#include <vector>

#include "shell/sheet_model.h"

namespace velloran::ui {

void fillMenu(QMenu& menu, const std::vector<shell::MenuItem>& items,
              const std::function<void(int)>& onCommand);

// The command of a menu's action (0 for an action not made by fillMenu).
int menuCommand(const QAction* action);

}  // namespace velloran::ui
