#pragma once
// "--diagnose" on the desktop side: asks the compositor, the X server and the
// session bus what they offer, the way the interactive start would, without
// starting a strip or changing anything, and prints the report.
#include <iosfwd>
#include <string>

namespace pawlane {

// Always 0: a missing display is part of the report, not a failure.
int runDiagnosis(int argc, char** argv, const std::string& version, std::ostream& out);

}  // namespace pawlane
