// browse/batches.h — splitting a script into the batches a result grid sends
// one after the other.
#pragma once
#include <string>
#include <vector>

namespace tarnix {

// A batch ends at each line whose text, without surrounding blanks and in
// any letter case, is the terminator ("go"); lines end at CR LF or LF. A
// batch holds its lines without the line break before the terminator line;
// blank batches are not sent. A script without a terminator line (or an
// empty terminator) is one batch.
std::vector<std::string> SplitBatches(const std::string& Script, const std::string& CodeTerminator);

} // namespace tarnix
