/*
 * Rebuilds a QMenu from shell menu items, keeping each item's command in its action's data so that
 * menuCommand can read it back, and routes each triggered action to onCommand.
 */
#include "ui/shell/menu_builder.h"

namespace velloran::ui {

void fillMenu(QMenu& menu, const std::vector<shell::MenuItem>& items,
              const std::function<void(int)>& onCommand) {
    menu.clear();
    menu.setDefaultAction(nullptr);
    for (const shell::MenuItem& item : items) {
        QAction* action = menu.addAction(QString::fromStdString(item.text));
        action->setData(item.command);
        // An item is made checkable only when it is checked, so an unchecked item shows no check
        // mark.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
        action->setEnabled(item.enabled);
        if (item.isDefault) menu.setDefaultAction(action);
        const int command = item.command;
        QObject::connect(action, &QAction::triggered, &menu, [onCommand, command] {
            if (onCommand) onCommand(command);
        });
    }
}

int menuCommand(const QAction* action) {
    return action ? action->data().toInt() : 0;
}

}  // namespace velloran::ui
