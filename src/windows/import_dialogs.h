#pragma once
// The modal dialogs of "Add Pet from Code…" on Qt Widgets.
#include "designer/import_from_code.h"

namespace pawlane {

ImportDialogs& systemImportDialogs();

}  // namespace pawlane
