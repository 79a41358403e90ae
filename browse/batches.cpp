// browse/batches.cpp — splitting a script into batches.
#include "browse/batches.h"

#include "core/sqlutils.h"
#include "rtl/sysutils.h"

namespace tarnix {

std::vector<std::string> SplitBatches(const std::string& Script, const std::string& CodeTerminator) {
    const std::string Terminator = rtl::LowerCase(rtl::Trim(CodeTerminator));
    std::vector<std::string> Batches;
    if (Terminator.empty()) {
        if (!IsBlankStr(Script)) Batches.push_back(Script);
        return Batches;
    }
    std::size_t BatchStart = 0;   // where the current batch begins
    std::size_t LineStart = 0;
    while (LineStart < Script.size()) {
        const std::size_t Lf = Script.find('\n', LineStart);
        const std::size_t LineEnd = Lf == std::string::npos ? Script.size() : Lf;   // the line break's position
        std::size_t TextEnd = LineEnd;
        if (TextEnd > LineStart && Script[TextEnd - 1] == '\r') --TextEnd;
        const std::size_t Next = Lf == std::string::npos ? Script.size() : Lf + 1;
        if (rtl::LowerCase(rtl::Trim(Script.substr(LineStart, TextEnd - LineStart))) == Terminator) {
            // The batch ends before the line break that precedes the terminator line.
            std::size_t BatchEnd = LineStart;
            if (BatchEnd > BatchStart && Script[BatchEnd - 1] == '\n') --BatchEnd;
            if (BatchEnd > BatchStart && Script[BatchEnd - 1] == '\r') --BatchEnd;
            std::string Batch = Script.substr(BatchStart, BatchEnd - BatchStart);
            if (!IsBlankStr(Batch)) Batches.push_back(std::move(Batch));
            BatchStart = Next;
        }
        LineStart = Next;
    }
    // The text after the last terminator line (or the whole script) is the last batch.
    std::string Rest = Script.substr(std::min(BatchStart, Script.size()));
    if (!IsBlankStr(Rest)) Batches.push_back(std::move(Rest));
    return Batches;
}

} // namespace tarnix
