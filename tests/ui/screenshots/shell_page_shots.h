// Shots of the System and Internet Radio List pages with something in them:
// servers and clients reported, stations in the folder.
#pragma once

#include "screenshots/shots.h"

namespace velloran::screenshots {

QWidget* systemPageWithReports(ShotContext& c);
QWidget* radioPageWithStations(ShotContext& c);

}  // namespace velloran::screenshots
