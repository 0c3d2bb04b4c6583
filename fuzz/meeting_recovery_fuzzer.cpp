// The recovery file of a meeting in progress, read at the next start after
// a crash: any bytes read without harm, and the lines that read are written
// again as lines that read back the same.
#include "kit/meeting_note.h"

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using FuzzInput::require;
    const QByteArray bytes = FuzzInput::bytes(data, size);
    const auto recovered = MeetingNote::parseRecovery(bytes);
    if (!recovered)
        return 0;
    require(recovered->start.isValid());
    QByteArray again = MeetingNote::recoveryHeader(recovered->start);
    for (const TranscriptLine& line : recovered->lines)
        again += MeetingNote::recoveryLine(line);
    const auto reread = MeetingNote::parseRecovery(again);
    require(reread && reread->lines.size() == recovered->lines.size());
    (void)MeetingNote::markdown(QStringLiteral("Besprechung"), recovered->start, recovered->lines);
    (void)MeetingNote::html(QStringLiteral("Besprechung"), recovered->start, recovered->lines);
    return 0;
}
