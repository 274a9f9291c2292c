// The CSV log writer. Least form until the writer exists: only the ready-made
// lines of the step log, one file per node when the CSV settings ask for it.
#pragma once

#include <string>

#include "io/logger/LogWriter.h"

namespace tavorin {

class CSVLogWriter : public LogWriter {
public:
    CSVLogWriter(const LogWriterSettings& settings, const std::wstring& source);

    bool IsFormatSupported() const override { return true; }
    // Writes one line and a line feed into the node's file (or the one
    // shared file), opening it first when needed. A busy writer drops the
    // line with a log line.
    void ReceivedString(unsigned node, const std::string& line);
};

}  // namespace tavorin
