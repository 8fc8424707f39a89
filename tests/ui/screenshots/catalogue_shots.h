// The Shared Folder page and its windows for the screenshot table.
#pragma once

#include "screenshots/shots.h"

namespace velloran::screenshots {

QWidget* sharedFolderIdle(ShotContext& c);
QWidget* sharedFolderScanning(ShotContext& c);
QWidget* folderChooser(ShotContext& c);
QWidget* schedulerDialog(ShotContext& c);
QWidget* upgradeWaitDialog(ShotContext& c);
QWidget* errorInformation(ShotContext& c);

}  // namespace velloran::screenshots
