// Options of converting a recorded log file into another log file. No text
// form: the caller fills the fields.
#pragma once

#include "dll/LogSettings.h"

namespace tavorin {

class ConvertFileSettings {
public:
    // How the source file is read.
    ValidateFileSettings validateSettings;
    // The target file, its format options and its source information.
    LogWriterSettings writerSettings;
    // The description taken over from the source file is replaced by
    // writerSettings.sourceInfo.description.
    bool overwriteDescription = false;
};

}  // namespace tavorin
