// A file of outcomes read whole, as tavro-summary and tavro-conform read
// their FILEs: "-" is standard input (named "<stdin>"), and every file is
// read in binary mode (msvcrt's text mode would end a file at a Ctrl-Z
// byte and hide a stray carriage return), then by the reader
// (reader.h), as text or as raw binary32.
#ifndef TAVRO_READ_FILE_H
#define TAVRO_READ_FILE_H

#include <string>
#include <vector>

#include "hostlib/reader.h"
#include "hostlib/result.h"

namespace tavro {

// The file's outcomes, or what went wrong. A folder is refused as one.
// With list_only (tavro-conform --against) a table is refused without
// naming the table options.
result<std::vector<float>> read_file(const std::string &file, bool f32, const text_layout &layout = {},
                                     bool list_only = false);

} // namespace tavro

#endif
