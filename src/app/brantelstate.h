// The strings that start-up, the tool settings and the command line share with the
// main window: the DDR configuration file and the three command line fields.
#pragma once

#include <string>

// All empty at construction. The main dialog derives from this, so its members carry
// these names.
struct CBrantelState {
    std::string m_strConfigFile;    // full path of the DDR configuration file
    std::string m_strTargetFile1;   // command line field 0: block at byte 16
    std::string m_strTargetFile2;   // command line field 1: block at byte 3840
    std::string m_strBatchSection;  // command line field 2: the section of a batch run
};
